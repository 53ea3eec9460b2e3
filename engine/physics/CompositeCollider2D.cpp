/*
 * Merges member boxes into one outline and puts it on the body as chain loops. AttachShapes only
 * records the body and marks the outline as owed; Rebuild later reads the members' boxes, traces
 * their union and hands over the loops. CheckMembers finds moved members by their version stamps
 * and reports those no longer under the composite, so that the caller can attach them elsewhere.
 */
#include "engine/physics/CompositeCollider2D.h"

#include "engine/GameObject.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/PhysicsSystem2D.h"
#include "engine/physics/Rigidbody2D.h"

#include <algorithm>

namespace bulwark::engine {

namespace {

bool SameBox(const AxisBox& a, const AxisBox& b) { return a.center == b.center && a.halfSize == b.halfSize; }

// Sum of transform versions from `object` up to `top` (excluded); false when `top` is not
// an ancestor any more.
bool StampUpTo(const GameObject& object, const GameObject& top, std::uint64_t& stamp) {
    // The composite's own version is left out, so moving it together with its members does not
    // change their stamps.
    stamp = 0;
    for (const GameObject* o = &object; o; o = o->parent()) {
        if (o == &top) return true;
        stamp += o->transform().Version();
    }
    return false;
}

} // namespace

void CompositeCollider2D::SetGenerationType(GenerationType type) { generationType = type; }

void CompositeCollider2D::GenerateGeometry() {
    if (!system_) return; // not enabled: nothing to generate onto
    system_->left_.clear();
    CheckMembers(system_->left_);
    // Attach takes the box out of members_, so the leavers are collected first instead of being
    // attached while CheckMembers walks that list.
    for (BoxCollider2D* box : system_->left_) system_->Attach(*box);
    Rebuild();
}

bool CompositeCollider2D::GenerateGeometryIfChanged() {
    if (!system_) return false;
    system_->left_.clear();
    CheckMembers(system_->left_);
    for (BoxCollider2D* box : system_->left_) system_->Attach(*box);
    if (!dirty_ && chainsCurrent_) return false;
    Rebuild();
    return true;
}

void CompositeCollider2D::AttachShapes(PhysicsSystem2D&, BodyId body, const BodyFrame2D&) {
    chainBody_ = body;
    chainsCurrent_ = false;
    dirty_ = true;
}

void CompositeCollider2D::DetachShapes(PhysicsSystem2D& system) {
    system.physics().SetChainLoops(chainBody_, {}, {});
    chainBody_ = {};
    chainsCurrent_ = false;
    loops_.clear();
}

void CompositeCollider2D::AddMember(BoxCollider2D& box) {
    members_.push_back({&box, 0, AxisBox{}});
    dirty_ = true;
}

void CompositeCollider2D::RemoveMember(BoxCollider2D& box) {
    auto it = std::find_if(members_.begin(), members_.end(), [&](const Member& m) { return m.box == &box; });
    if (it == members_.end()) return;
    *it = members_.back();
    // The last member has filled the gap, so removal does not keep the order of members_.
    members_.pop_back();
    dirty_ = true;
}

void CompositeCollider2D::CheckMembers(std::vector<BoxCollider2D*>& left) {
    const GameObject& top = gameObject();
    const Transform* bodyObject = nullptr;
    for (Member& m : members_) {
        std::uint64_t stamp;
        if (!StampUpTo(m.box->gameObject(), top, stamp)) {
            left.push_back(m.box);
            continue;
        }
        if (stamp == m.stamp) continue;
        // Written, but maybe to the same place (a slide that has come to rest).
        if (!bodyObject) bodyObject = rigidbody_ ? &rigidbody_->transform() : &transform();
        m.stamp = stamp;
        const AxisBox now = m.box->BoxIn(PhysicsSystem2D::FrameBetween(m.box->transform(), *bodyObject));
        // m.shape stays as it was at the last generation, since only Rebuild updates it; several
        // small moves therefore cannot add up unnoticed.
        if (!SameBox(now, m.shape)) dirty_ = true;
    }
}

void CompositeCollider2D::Rebuild() {
    if (!system_ || !chainBody_) return;
    const Transform& bodyObject = rigidbody_ ? rigidbody_->transform() : transform();
    boxes_.clear();
    for (Member& m : members_) {
        // Stamp and shape are refreshed together, so the next CheckMembers skips members that have
        // not been written since.
        StampUpTo(m.box->gameObject(), gameObject(), m.stamp);
        m.shape = m.box->BoxIn(PhysicsSystem2D::FrameBetween(m.box->transform(), bodyObject));
        boxes_.push_back(m.shape);
    }
    tracer_.Trace(boxes_, traced_);
    dirty_ = false;
    ++generations_;
    // Same outline as on the body already: leave Box2D's contacts alone.
    if (chainsCurrent_ && traced_ == loops_) return;
    std::swap(traced_, loops_);
    system_->physics().SetChainLoops(chainBody_, loops_, system_->FixtureDefFor(*this));
    chainsCurrent_ = true;
}

} // namespace bulwark::engine
