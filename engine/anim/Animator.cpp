/*
 * Plays the states of a shared AnimatorController on an object and its children. LateUpdate turns
 * frame time into a call to Advance, which binds the tracks on first use, moves time_ on, writes
 * the pose with Apply and then takes at most one transition. Play and transitions both go through
 * EnterState, which runs exit and enter behaviours around the switch. Behaviours may call back
 * into the animator, so current_ and controller_ can have changed when it returns.
 */
#include "engine/anim/Animator.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/anim/AlphaTarget.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/StateMachineBehaviour.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace bulwark::engine {

namespace {

// Behaviours that keep switching states from their OnStateEnter would recurse forever.
constexpr int kMaxEnterDepth = 8;

// Walks one child name per step: "Panel/Title" looks up "Panel" under root, then "Title" under
// that. An empty path gives root itself, and a missing child ends the walk with null.
GameObject* FindByPath(GameObject& root, std::string_view path) {
    GameObject* o = &root;
    while (o && !path.empty()) {
        const std::size_t slash = path.find('/');
        o = o->FindChild(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return o;
}

} // namespace

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    values_.clear();
    // values_ runs parallel to the controller's parameters, so an index from FindParameter also
    // picks the value.
    if (controller_)
        for (const auto& p : controller_->parameters()) values_.push_back(p.defaultValue ? 1 : 0);
    current_ = -1;
    time_ = 0;
    holdTime_ = false;
    bound_ = false;
}

// Remembers each pair of kind and name, so a script that sets a missing parameter every frame logs
// it once.
void Animator::WarnOnce(std::string_view what, std::string_view name) const {
    for (const auto& w : warned_)
        if (w.first == what && w.second == name) return;
    warned_.emplace_back(std::string(what), std::string(name));
    Log::Warning("Animator on '" + gameObject().name() + "': no " + std::string(what) + " '" + std::string(name) +
                 "'");
}

bool Animator::HasParameter(std::string_view name) const {
    return controller_ && controller_->FindParameter(name) >= 0;
}

void Animator::SetBool(std::string_view name, bool value) {
    const int p = controller_ ? controller_->FindParameter(name) : -1;
    if (p < 0) {
        WarnOnce("parameter", name);
        return;
    }
    values_[p] = value ? 1 : 0;
}

bool Animator::GetBool(std::string_view name) const {
    const int p = controller_ ? controller_->FindParameter(name) : -1;
    if (p < 0) {
        WarnOnce("parameter", name);
        return false;
    }
    return values_[p] != 0;
}

void Animator::Play(std::string_view state, float normalizedTime) {
    const int s = controller_ ? controller_->FindState(state) : -1;
    if (s < 0) {
        WarnOnce("state", state);
        return;
    }
    EnterState(s, normalizedTime);
    // The next Advance then shows the requested point before time moves on: 0.5 in a 2 second
    // state is drawn at 1.0, not at 1.0 plus a frame.
    holdTime_ = true;
}

bool Animator::IsInState(std::string_view name) const {
    return controller_ && current_ >= 0 && controller_->states()[current_].name == name;
}

std::string_view Animator::CurrentStateName() const {
    if (!controller_ || current_ < 0) return {};
    return controller_->states()[current_].name;
}

float Animator::CurrentStateNormalizedTime() const {
    if (!controller_ || current_ < 0) return 0;
    const float length = controller_->states()[current_].Length();
    // Not wrapped for loops: 5 seconds into a 2 second loop gives 2.5. A state of no length counts
    // as finished, so an exit time up to 1 is met at once.
    return length > 0 ? time_ / length : 1.0f;
}

AnimatorStateInfo Animator::InfoOf(int state) const {
    const AnimState& s = controller_->states()[state];
    AnimatorStateInfo info;
    info.name = s.name;
    info.length = s.Length();
    info.loop = s.loop;
    info.normalizedTime = state == current_ ? CurrentStateNormalizedTime() : 0.0f;
    return info;
}

void Animator::EnterState(int state, float normalizedTime) {
    if (enterDepth_ >= kMaxEnterDepth) {
        Log::Warning("Animator on '" + gameObject().name() + "': state behaviours keep switching states; stopped");
        return;
    }
    ++enterDepth_;
    // Keep the controller alive while behaviours run: one of them may replace it.
    const std::shared_ptr<const AnimatorController> keep = controller_;
    if (current_ >= 0) {
        const AnimatorStateInfo info = InfoOf(current_);
        for (const auto& b : keep->states()[current_].behaviours) b->OnStateExit(*this, info, 0);
    }
    current_ = state;
    time_ = std::max(0.0f, normalizedTime) * keep->states()[state].Length();
    // The entered state writes all its properties at its first update, even values it
    // wrote on an earlier visit (another state may have changed them since).
    if (bound_ && static_cast<std::size_t>(state) < firstBinding_.size()) {
        const std::size_t first = firstBinding_[state];
        for (std::size_t i = 0; i < keep->states()[state].tracks.size(); ++i) bindings_[first + i].hasLast = false;
    }
    const AnimatorStateInfo info = InfoOf(state);
    for (const auto& b : keep->states()[state].behaviours) {
        if (controller_ != keep || current_ != state) break;  // a behaviour switched on
        b->OnStateEnter(*this, info, 0);
    }
    --enterDepth_;
}

int Animator::FindTransition() const {
    const auto& all = controller_->transitions();
    const float n = CurrentStateNormalizedTime();
    auto holds = [&](const AnimatorController::Transition& t) {
        for (const auto& [p, v] : t.conditions)
            if ((values_[p] != 0) != v) return false;
        return true;
    };
    // Transitions with a negative from apply whatever state is current, go before the state's own,
    // and ignore exit times. Within each pass the first match in list order wins.
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& t = all[i];
        // Parameters keep their value after a transition, so without the self check a condition
        // that stays true would restart its target at every update.
        if (t.from >= 0 || (t.to == current_ && !t.canTransitionToSelf)) continue;
        if (holds(t)) return t.to;
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& t = all[i];
        // Exit times are normalized: 0.9 in a 2 second state opens the transition from 1.8 seconds
        // on.
        if (t.from != current_ || (t.hasExitTime && n < t.exitTime)) continue;
        if (holds(t)) return t.to;
    }
    return -1;
}

// Runs after Update and the routines, so parameters set there count in the same frame.
void Animator::LateUpdate() {
    if (!controller_) return;
    const Time& t = time();
    const float dt = updateMode == UpdateMode::Unscaled ? t.unscaledDeltaTime() : t.deltaTime();
    Advance(dt * speed);
}

void Animator::Advance(float seconds) {
    if (!controller_ || controller_->states().empty()) return;
    if (!bound_) Bind();
    // The default state is entered without spending seconds, so its first pose is the one at time
    // 0.
    if (current_ < 0) {
        EnterState(controller_->defaultState(), 0);
    } else if (holdTime_) {
        holdTime_ = false;
    } else {
        time_ += seconds * controller_->states()[current_].speed;
    }
    if (current_ < 0) return;
    // The pose first: a state that ends in this update and leaves on its exit time
    // must still show its last keys.
    Apply();
    // One transition per update: going from A through B to C takes two updates even when both
    // conditions already hold.
    const int next = FindTransition();
    if (next < 0) return;
    EnterState(next, 0);
    // Without this second write the old pose would stay on screen until the next update.
    if (controller_ && current_ >= 0) Apply();
}

// Resolves the tracks once into one flat list. With states of 2 and 3 tracks, firstBinding_ holds
// 0 and 2, and the last track of the second state is at 2 + 2 = 4.
void Animator::Bind() {
    bound_ = true;
    bindings_.clear();
    firstBinding_.clear();
    for (const AnimState& s : controller_->states()) {
        firstBinding_.push_back(bindings_.size());
        for (const AnimTrack& track : s.tracks) {
            Binding b;
            GameObject* o = FindByPath(gameObject(), track.target);
            if (!o) {
                WarnOnce("child", track.target);
                // A track without a target still takes its slot, or the indexes of the tracks
                // after it would shift.
                bindings_.push_back(b);
                continue;
            }
            b.object = o;
            switch (track.property) {
            case AnimProperty::LocalScale:
                b.ok = true;
                break;
            case AnimProperty::LocalPositionOffset:
                // Offsets are added to the position found here, so repeated writes do not add up.
                b.base = o->transform().localPosition();
                b.ok = true;
                break;
            case AnimProperty::AnchoredPositionOffset:
                if (RectTransform* rt = o->GetComponent<RectTransform>()) {
                    b.component = rt;
                    b.rect = rt;
                    b.base = Vec3(rt->anchoredPosition(), 0);
                    b.ok = true;
                } else {
                    WarnOnce("RectTransform on", o->name());
                }
                break;
            case AnimProperty::Alpha: {
                // Starting at -1 lets the default priority 0 win; on a tie the first component
                // stays.
                int best = -1;
                for (const auto& c : o->components()) {
                    auto* a = dynamic_cast<IAlphaTarget*>(c.get());
                    if (a && a->AlphaPriority() > best) {
                        best = a->AlphaPriority();
                        b.alpha = a;
                        b.component = c.get();
                    }
                }
                b.ok = b.alpha != nullptr;
                if (!b.ok) WarnOnce("fadeable component on", o->name());
                break;
            }
            case AnimProperty::Custom:
                b.ok = static_cast<bool>(track.apply);
                break;
            }
            bindings_.push_back(b);
        }
    }
}

void Animator::Apply() {
    const AnimState& s = controller_->states()[current_];
    const float length = s.Length();
    float t = time_;
    // A loop wraps, so 5 seconds into a 2 second loop samples at 1; otherwise the last keys are
    // held. time_ itself is left unwrapped, as exit times compare against it.
    if (s.loop && length > 0) t = std::fmod(time_, length);
    else t = std::min(time_, std::max(length, 0.0f));
    const std::size_t first = firstBinding_[current_];
    for (std::size_t i = 0; i < s.tracks.size(); ++i) {
        const AnimTrack& track = s.tracks[i];
        Binding& b = bindings_[first + i];
        if (!b.ok || track.keys.empty()) continue;
        GameObject* o = b.object.Get();
        if (!o) continue;
        const Vec3 v = track.Sample(t);
        // An unchanged value is not written again, so a settled track leaves the property free for
        // other code to set.
        if (b.hasLast && v == b.last) continue;
        b.last = v;
        b.hasLast = true;
        switch (track.property) {
        case AnimProperty::LocalScale:
            o->transform().SetLocalScale(v);
            break;
        case AnimProperty::LocalPositionOffset:
            o->transform().SetLocalPosition(b.base + v);
            break;
        case AnimProperty::AnchoredPositionOffset:
            if (b.component) b.rect->SetAnchoredPosition(Vec2(b.base) + Vec2(v));
            break;
        case AnimProperty::Alpha:
            if (b.component) b.alpha->SetAlpha(v.x);
            break;
        case AnimProperty::Custom:
            track.apply(*o, v);
            break;
        }
    }
}

} // namespace bulwark::engine
