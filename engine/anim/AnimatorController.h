#pragma once
// The shared description of an animation state machine: boolean parameters with
// defaults, named states, the transitions between them and the state entered first.
// Build it once (scene or template code), then hand it to any number of Animators as
// a shared_ptr<const AnimatorController>.
//
// A state animates simple properties of the animator's object or of a child (track
// `target`: a path of child names, "Frame/Icon"; empty = the object itself) over its
// duration: each track is a list of keyframes (time in seconds, value), linearly or
// smoothly interpolated, holding the first and last values outside them. Float
// properties read value.x. Properties:
//   LocalScale              the Transform's local scale (absolute)
//   LocalPositionOffset     added to the local position the target had when bound
//   AnchoredPositionOffset  added to the RectTransform anchored position when bound
//   Alpha                   IAlphaTarget::SetAlpha on the target (highest priority one)
//   Custom                  the track's `apply` callback, with the target object
// A state's duration defaults to its last keyframe time; a looping state wraps.
//
// Transitions are tried once per animator update, any-state ones first, then those
// from the current state, in the order added; the first whose conditions all hold
// (each a bool parameter equal to a value) switches at once, without blending. With
// hasExitTime a transition also waits until the state's normalized time reaches
// exitTime (1 = the state has finished). Names are resolved when added: an unknown
// state or parameter is logged as a warning and the transition is dropped.
#include "engine/Math.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bulwark::engine {

class GameObject;
class StateMachineBehaviour;

enum class AnimProperty { LocalScale, LocalPositionOffset, AnchoredPositionOffset, Alpha, Custom };
enum class AnimCurve { Linear, Smooth };

struct AnimKey {
    float time = 0;
    Vec3 value{0, 0, 0};
};

struct AnimTrack {
    AnimProperty property = AnimProperty::LocalScale;
    std::string target;
    std::vector<AnimKey> keys;  // ascending time
    AnimCurve curve = AnimCurve::Linear;
    std::function<void(GameObject&, Vec3)> apply;  // Custom only

    Vec3 Sample(float time) const;
    float EndTime() const { return keys.empty() ? 0.0f : keys.back().time; }

    // Uniform scale keys (time, scale).
    static AnimTrack UniformScale(std::initializer_list<std::pair<float, float>> keys, std::string target = {});
    static AnimTrack Alpha(std::initializer_list<std::pair<float, float>> keys, std::string target = {});
    static AnimTrack Vectors(AnimProperty property, std::initializer_list<AnimKey> keys, std::string target = {});
};

struct AnimState {
    std::string name;
    std::vector<AnimTrack> tracks;
    float duration = -1;  // < 0: the last keyframe time of its tracks
    bool loop = false;
    float speed = 1;
    std::vector<std::shared_ptr<StateMachineBehaviour>> behaviours;

    float Length() const;
};

struct AnimCondition {
    std::string parameter;
    bool value = true;
};

class AnimatorController {
public:
    struct Parameter {
        std::string name;
        bool defaultValue = false;
    };
    struct Transition {
        int from = -1;  // -1: any state
        int to = 0;
        std::vector<std::pair<int, bool>> conditions;  // parameter index, required value
        bool hasExitTime = false;
        float exitTime = 1;
        bool canTransitionToSelf = false;  // any-state transitions only
    };

    // Returns the parameter's index; a second parameter of the same name is ignored.
    int AddBool(std::string name, bool defaultValue = false);
    // Returns the state's index, or -1 (logged) for a duplicate or empty name. The first
    // state added is the default state unless SetDefaultState names another.
    int AddState(AnimState state);
    bool AddTransition(std::string_view from, std::string_view to, std::vector<AnimCondition> conditions,
                       bool hasExitTime = false, float exitTime = 1);
    bool AddAnyStateTransition(std::string_view to, std::vector<AnimCondition> conditions,
                               bool canTransitionToSelf = false);
    bool SetDefaultState(std::string_view name);
    bool AddBehaviour(std::string_view state, std::shared_ptr<StateMachineBehaviour> behaviour);

    int FindState(std::string_view name) const;
    int FindParameter(std::string_view name) const;
    const std::vector<Parameter>& parameters() const { return parameters_; }
    const std::vector<AnimState>& states() const { return states_; }
    const std::vector<Transition>& transitions() const { return transitions_; }
    int defaultState() const { return defaultState_; }

private:
    bool ResolveConditions(const std::vector<AnimCondition>& in, std::vector<std::pair<int, bool>>& out,
                           std::string_view what) const;
    std::vector<Parameter> parameters_;
    std::vector<AnimState> states_;
    std::vector<Transition> transitions_;
    int defaultState_ = -1;
};

} // namespace bulwark::engine
