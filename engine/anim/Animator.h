#pragma once
// Runs an AnimatorController on its object: parameter values of its own, the current
// state and its time, and the properties the state's tracks animate.
//
// Each LateUpdate (after Update and the routines, so parameters set there count in
// the same frame) an enabled Animator advances the state's time by the frame time
// (scaled, or unscaled with UpdateMode::Unscaled) times `speed` times the state's
// speed, takes at most one transition, and applies the state's tracks. The first
// update enters the default state. Play() switches at once; the new state's first
// update shows its time 0 (or the time asked for) and advances from there. Entering
// a state (transition or Play) calls its behaviours' OnStateExit/OnStateEnter at the
// moment of the switch. `speed` 0 freezes the state; a disabled Animator does nothing
// and keeps its pose.
//
// A property is written only when its value changes, so a finished state leaves its
// objects alone (their Transform::Version() stays put). Targets are bound on the
// first update (offsets are taken from the values found then); Rebind() binds again.
// A name that is not a parameter or state of the controller logs one warning per
// name per animator and changes nothing; GetBool then reads false.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bulwark::engine {

class AnimatorController;
class IAlphaTarget;
class RectTransform;
struct AnimatorStateInfo;

class Animator : public Component {
public:
    enum class UpdateMode { Scaled, Unscaled };

    float speed = 1;
    UpdateMode updateMode = UpdateMode::Scaled;

    void SetController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* controller() const { return controller_.get(); }

    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    bool HasParameter(std::string_view name) const;

    // Switches to the state at once, from `normalizedTime` (0 = its start).
    void Play(std::string_view state, float normalizedTime = 0);
    bool IsInState(std::string_view name) const;
    std::string_view CurrentStateName() const;
    // Time in the current state over its length: 0 at entry, 1 at its end, beyond 1
    // when a looping state has wrapped. 0 before the first update.
    float CurrentStateNormalizedTime() const;

    // Advances by `seconds` of animator time (speed already applied) and applies the pose.
    void Advance(float seconds);
    void Rebind() { bound_ = false; }

    void LateUpdate() override;

private:
    struct Binding {
        Ref<GameObject> object;
        Ref<Component> component;      // RectTransform or alpha target, when needed
        IAlphaTarget* alpha = nullptr;  // valid while `component` is
        RectTransform* rect = nullptr;  // valid while `component` is
        Vec3 base{0, 0, 0};
        Vec3 last{0, 0, 0};
        bool hasLast = false;
        bool ok = false;
    };

    void Bind();
    void EnterState(int state, float normalizedTime);
    int FindTransition() const;
    void Apply();
    AnimatorStateInfo InfoOf(int state) const;
    void WarnOnce(std::string_view what, std::string_view name) const;

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<unsigned char> values_;
    std::vector<Binding> bindings_;     // every track of every state, state by state
    std::vector<std::size_t> firstBinding_;
    int current_ = -1;
    float time_ = 0;        // seconds in the current state
    bool holdTime_ = false; // the next update shows the entry time without advancing
    bool bound_ = false;
    int enterDepth_ = 0;
    mutable std::vector<std::pair<std::string, std::string>> warned_;  // (what, name)
};

} // namespace bulwark::engine
