/*
 * Moves registered rigidbodies once per fixed step, then compares the bounding boxes of trigger
 * colliders with those of other colliders and tells both sides when an overlap starts. Bodies and
 * colliders are held as plain pointers, and their system_ field says whether they are listed, so
 * the two must change together. touching_ carries overlapping pairs from step to step, while
 * entered_ holds the pairs that began in the latest one.
 */
#include "engine/physics/PhysicsSystem3D.h"

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/physics/Collider3D.h"
#include "engine/physics/Rigidbody3D.h"

#include <algorithm>

namespace bulwark::engine {

namespace {

// Ranges must meet on all three axes. Touching faces count: x ranges 0..1 and 1..2 overlap.
bool Overlap(const Collider3D& a, const Collider3D& b) {
    Vec3 amin, amax, bmin, bmax;
    a.WorldBounds(amin, amax);
    b.WorldBounds(bmin, bmax);
    return amin.x <= bmax.x && bmin.x <= amax.x && amin.y <= bmax.y && bmin.y <= amax.y && amin.z <= bmax.z &&
           bmin.z <= amax.z;
}

// Visits the collider's own object, then the rigidbody's object if it is a different one, so no
// object is visited twice.
template <class Fn> void ForEachReceiver(Collider3D& collider, Fn&& fn) {
    GameObject& own = collider.gameObject();
    auto visit = [&](GameObject& o) {
        const auto& list = o.components();
        // No iterator is held across fn, which runs arbitrary handler code, and the size is read
        // again on each pass.
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i]->isActiveAndEnabled()) fn(*list[i]);
    };
    visit(own);
    if (Rigidbody3D* rb = collider.attachedRigidbody(); rb && &rb->gameObject() != &own) visit(rb->gameObject());
}

} // namespace

PhysicsSystem3D& PhysicsSystem3D::Of(World& world) {
    if (auto* s = world.GetSystem<PhysicsSystem3D>()) return *s;
    return world.AddSystem<PhysicsSystem3D>();
}

PhysicsSystem3D::~PhysicsSystem3D() {
    // Components that outlive the system would otherwise keep a pointer to freed memory.
    for (Rigidbody3D* b : bodies_) b->system_ = nullptr;
    for (Collider3D* c : colliders_) c->system_ = nullptr;
}

void PhysicsSystem3D::Add(Rigidbody3D& body) {
    // Keeps the list free of duplicates, which would move a body twice per step.
    if (body.system_) return;
    body.system_ = this;
    bodies_.push_back(&body);
}

void PhysicsSystem3D::Remove(Rigidbody3D& body) {
    if (body.system_ != this) return;
    body.system_ = nullptr;
    std::erase(bodies_, &body);
}

void PhysicsSystem3D::Add(Collider3D& collider) {
    if (collider.system_) return;
    collider.system_ = this;
    colliders_.push_back(&collider);
}

void PhysicsSystem3D::Remove(Collider3D& collider) {
    if (collider.system_ != this) return;
    collider.system_ = nullptr;
    std::erase(colliders_, &collider);
    // Pairs hold raw pointers, so they go from both lists. A collider removed and added again
    // while overlapping counts as a new entry.
    auto involves = [&](const Pair& p) { return p.trigger == &collider || p.other == &collider; };
    std::erase_if(touching_, involves);
    std::erase_if(entered_, involves);
}

void PhysicsSystem3D::OnComponentDestroyed(Component& component) {
    if (auto* b = dynamic_cast<Rigidbody3D*>(&component)) Remove(*b);
    if (auto* c = dynamic_cast<Collider3D*>(&component)) Remove(*c);
}

void PhysicsSystem3D::FixedStep(World&) {
    const float dt = Time::kFixedStep;
    for (Rigidbody3D* b : bodies_) {
        if (b->isKinematic) {
            // Dropped so that it does not act later if the body stops being kinematic.
            b->acceleration_ = Vec3(0.0f);
            continue;
        }
        const Vec3 a = b->acceleration_ + (b->useGravity ? gravity : Vec3(0.0f));
        b->acceleration_ = Vec3(0.0f);
        // Velocity changes before position: from rest under default gravity, 0.02 s gives a speed
        // of -0.1962 and a move of -0.003924.
        b->velocity_ += a * dt;
        Transform& t = b->transform();
        t.SetPosition(t.position() + b->velocity_ * dt);
    }

    entered_.clear();
    for (Collider3D* trigger : colliders_) {
        if (!trigger->isTrigger) continue;
        const bool triggerHasBody = trigger->attachedRigidbody() != nullptr;
        for (Collider3D* other : colliders_) {
            if (other == trigger || &other->gameObject() == &trigger->gameObject()) continue;
            // Two triggers meet once, from the first one's side.
            if (other->isTrigger && other < trigger) continue;
            if (!triggerHasBody && !other->attachedRigidbody()) continue;
            auto it = std::find_if(touching_.begin(), touching_.end(),
                                   [&](const Pair& p) { return p.trigger == trigger && p.other == other; });
            const bool now = Overlap(*trigger, *other);
            if (now && it == touching_.end()) {
                touching_.push_back({trigger, other});
                entered_.push_back({trigger, other});
            } else if (!now && it != touching_.end()) {
                touching_.erase(it);
            }
        }
    }
    // Handlers may switch colliders off, which drops their pairs from entered_.
    for (std::size_t i = 0; i < entered_.size();) {
        // Copied, because a handler can erase the element from entered_.
        const Pair p = entered_[i];
        ForEachReceiver(*p.trigger, [&](Component& c) { c.OnTriggerEnter3D(*p.other); });
        if (p.other->system_ == this)
            ForEachReceiver(*p.other, [&](Component& c) { c.OnTriggerEnter3D(*p.trigger); });
        if (i < entered_.size() && entered_[i].trigger == p.trigger && entered_[i].other == p.other) ++i;
    }
}

} // namespace bulwark::engine
