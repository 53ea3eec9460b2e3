#pragma once
// Code attached to a state of an AnimatorController, told when an Animator enters or
// leaves that state (OnStateEnter runs right after the switch, once the state's time
// is 0; OnStateExit just before the next state is entered). A behaviour object is
// shared by every Animator that uses the controller: keep per-animator data in the
// Animator (its parameters), not in the behaviour. layerIndex is always 0.
#include <string_view>

namespace bulwark::engine {

class Animator;

struct AnimatorStateInfo {
    std::string_view name;
    float length = 0;          // seconds at speed 1
    bool loop = false;
    float normalizedTime = 0;  // 0 at the start, 1 at the end (beyond 1 for loops)
};

class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;
    virtual void OnStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layerIndex*/) {}
    virtual void OnStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layerIndex*/) {}
};

} // namespace bulwark::engine
