/*
 * Builds the tables that describe an animation state machine and samples its tracks. Names become
 * indices into the state and parameter vectors as things are added, so states and parameters must
 * exist before a transition, default or behaviour names them. Entries are appended and not moved
 * or removed, which keeps stored indices valid. A refused call logs a warning and leaves the
 * tables as they were.
 */
#include "engine/anim/AnimatorController.h"

#include "engine/Log.h"

#include <algorithm>

namespace bulwark::engine {

Vec3 AnimTrack::Sample(float time) const {
    if (keys.empty()) return {0, 0, 0};
    // Clamping at both ends also bounds the scan below: past these checks the time lies strictly
    // between the first and last keys, so the loop stops at a valid index.
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // Few keys per track: a linear scan beats a search.
    std::size_t i = 1;
    while (keys[i].time < time) ++i;
    // Here a.time < time <= b.time. Two keys at the same time make a step: at that exact moment
    // the earlier one's value shows, just after it the later one's.
    const AnimKey& a = keys[i - 1];
    const AnimKey& b = keys[i];
    const float span = b.time - a.time;
    float t = span > 0 ? (time - a.time) / span : 1.0f;
    // Eases in and out with zero slope at both keys. A quarter of the way from 1 to 2, t = 0.25
    // becomes 0.0625 * 2.5 = 0.15625, giving 1.15625 where Linear gives 1.25.
    if (curve == AnimCurve::Smooth) t = t * t * (3 - 2 * t);
    return a.value + (b.value - a.value) * t;
}

AnimTrack AnimTrack::UniformScale(std::initializer_list<std::pair<float, float>> keys, std::string target) {
    AnimTrack t;
    t.property = AnimProperty::LocalScale;
    t.target = std::move(target);
    for (const auto& [time, v] : keys) t.keys.push_back({time, {v, v, v}});
    return t;
}

AnimTrack AnimTrack::Alpha(std::initializer_list<std::pair<float, float>> keys, std::string target) {
    AnimTrack t;
    t.property = AnimProperty::Alpha;
    t.target = std::move(target);
    for (const auto& [time, v] : keys) t.keys.push_back({time, {v, 0, 0}});
    return t;
}

AnimTrack AnimTrack::Vectors(AnimProperty property, std::initializer_list<AnimKey> keys, std::string target) {
    AnimTrack t;
    t.property = property;
    t.target = std::move(target);
    t.keys.assign(keys.begin(), keys.end());
    return t;
}

// A duration of 0 counts as given; a negative one takes the latest end among the tracks, so ends
// at 0.3 and 0.5 give 0.5, and no tracks give 0. EndTime reads the last key, so the keys must
// already be sorted.
float AnimState::Length() const {
    if (duration >= 0) return duration;
    float end = 0;
    for (const AnimTrack& t : tracks) end = std::max(end, t.EndTime());
    return end;
}

int AnimatorController::AddBool(std::string name, bool defaultValue) {
    // A repeated name yields the index of the existing parameter, whose default value is kept.
    if (int i = FindParameter(name); i >= 0) {
        Log::Warning("animator controller: parameter '" + name + "' added twice; the first stays");
        return i;
    }
    parameters_.push_back({std::move(name), defaultValue});
    return static_cast<int>(parameters_.size()) - 1;
}

int AnimatorController::AddState(AnimState state) {
    if (state.name.empty() || FindState(state.name) >= 0) {
        Log::Warning("animator controller: state '" + state.name + "' is unnamed or added twice; ignored");
        return -1;
    }
    // Sample and EndTime rely on ascending keys, and the track factories keep the caller's order.
    // The sort is stable so that keys sharing a time stay in the order given, which decides the
    // direction of a step.
    for (AnimTrack& t : state.tracks)
        std::stable_sort(t.keys.begin(), t.keys.end(), [](const AnimKey& a, const AnimKey& b) { return a.time < b.time; });
    states_.push_back(std::move(state));
    if (defaultState_ < 0) defaultState_ = 0;
    return static_cast<int>(states_.size()) - 1;
}

// Appends to `out` as it goes, so after a failure `out` may hold the conditions before the unknown
// one. Callers must then discard the transition they were filling, as both do here.
bool AnimatorController::ResolveConditions(const std::vector<AnimCondition>& in,
                                           std::vector<std::pair<int, bool>>& out, std::string_view what) const {
    for (const AnimCondition& c : in) {
        const int p = FindParameter(c.parameter);
        if (p < 0) {
            Log::Warning("animator controller: transition " + std::string(what) + " uses unknown parameter '" +
                         c.parameter + "'; dropped");
            return false;
        }
        out.emplace_back(p, c.value);
    }
    return true;
}

bool AnimatorController::AddTransition(std::string_view from, std::string_view to,
                                       std::vector<AnimCondition> conditions, bool hasExitTime, float exitTime) {
    const std::string what = "'" + std::string(from) + "' -> '" + std::string(to) + "'";
    Transition t;
    t.from = FindState(from);
    t.to = FindState(to);
    // An unknown source has to be refused here: stored as -1 it would mean any state.
    if (t.from < 0 || t.to < 0) {
        Log::Warning("animator controller: transition " + what + " names an unknown state; dropped");
        return false;
    }
    if (!ResolveConditions(conditions, t.conditions, what)) return false;
    t.hasExitTime = hasExitTime;
    t.exitTime = exitTime;
    if (t.conditions.empty() && !t.hasExitTime) {
        // It would fire at once every time; wait for the state's end instead.
        Log::Warning("animator controller: transition " + what + " has no condition; it waits for the state's end");
        t.hasExitTime = true;
    }
    transitions_.push_back(std::move(t));
    return true;
}

bool AnimatorController::AddAnyStateTransition(std::string_view to, std::vector<AnimCondition> conditions,
                                               bool canTransitionToSelf) {
    const std::string what = "any -> '" + std::string(to) + "'";
    Transition t;
    // `from` keeps its initial -1, which marks the transition as starting from any state.
    t.to = FindState(to);
    if (t.to < 0) {
        Log::Warning("animator controller: transition " + what + " names an unknown state; dropped");
        return false;
    }
    if (!ResolveConditions(conditions, t.conditions, what)) return false;
    // There is no exit time to fall back on here, and an empty list would hold on every try.
    if (t.conditions.empty()) {
        Log::Warning("animator controller: transition " + what + " has no condition; dropped");
        return false;
    }
    t.canTransitionToSelf = canTransitionToSelf;
    transitions_.push_back(std::move(t));
    return true;
}

bool AnimatorController::SetDefaultState(std::string_view name) {
    const int s = FindState(name);
    if (s < 0) {
        Log::Warning("animator controller: no state '" + std::string(name) + "' to start in");
        return false;
    }
    defaultState_ = s;
    return true;
}

bool AnimatorController::AddBehaviour(std::string_view state, std::shared_ptr<StateMachineBehaviour> behaviour) {
    const int s = FindState(state);
    if (s < 0 || !behaviour) {
        Log::Warning("animator controller: no state '" + std::string(state) + "' for a behaviour");
        return false;
    }
    states_[s].behaviours.push_back(std::move(behaviour));
    return true;
}

int AnimatorController::FindState(std::string_view name) const {
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(std::string_view name) const {
    for (std::size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == name) return static_cast<int>(i);
    return -1;
}

} // namespace bulwark::engine
