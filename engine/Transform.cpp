/*
 * Derives world poses from local values and turns world-space writes back into local ones through
 * the parent's inverse. The local setters end in Moved, which tells the whole World that something
 * moved; WorldPose compares the World's epoch with the one its pose was made in and walks the
 * parents again when they differ. A root has nothing above it, so its position, rotation and scale
 * getters return the local values directly.
 */
#include "engine/Transform.h"

#include "engine/GameObject.h"
#include "engine/World.h"

namespace bulwark::engine {

Transform* Transform::parent() const {
    GameObject* p = owner_.parent();
    return p ? &p->transform() : nullptr;
}

namespace {
bool IsIdentity(const Quat& q) { return q.w == 1.0f && q.x == 0.0f && q.y == 0.0f && q.z == 0.0f; }
bool IsOne(const Vec3& s) { return s.x == 1.0f && s.y == 1.0f && s.z == 1.0f; }
} // namespace

// World position, rotation and (lossy) scale in one walk down from the root: each level
// places its local position with the rotation and scale gathered above it. Deep chains
// are rare; past kMaxDepth levels the rest is folded in by recursion.
void Transform::World(Vec3& position, Quat& rotation, Vec3& scale) const {
    constexpr int kMaxDepth = 32;
    const Transform* chain[kMaxDepth];
    int n = 0;
    const Transform* t = this;
    // chain[0] is this transform and chain[n - 1] the highest ancestor gathered, so the loop below
    // runs backwards to place parents before children.
    for (; t && n < kMaxDepth; t = t->parent()) chain[n++] = t;
    if (t) {
        t->World(position, rotation, scale);  // deeper than kMaxDepth: the rest above
    } else {
        position = {0, 0, 0};
        rotation = Quat(1, 0, 0, 0);
        scale = {1, 1, 1};
    }
    for (int i = n - 1; i >= 0; --i) {
        const Transform& c = *chain[i];
        Vec3 offset = c.localPosition_;
        // Scale first, then rotation, then the sum: under an unrotated parent at x = 10 with scale
        // 2, a local x of 3 lands at 16.
        if (!IsOne(scale)) offset = scale * offset;
        if (!IsIdentity(rotation)) offset = rotation * offset;
        position += offset;
        if (!IsIdentity(c.localRotation_)) rotation = rotation * c.localRotation_;
        if (!IsOne(c.localScale_)) scale = scale * c.localScale_;
    }
}

void Transform::Moved() {
    ++version_;
    owner_.world().TransformMoved();
}

const Transform::Pose& Transform::WorldPose() const {
    // One epoch serves all transforms, because a move of any ancestor makes this pose stale too.
    const std::uint64_t epoch = owner_.world().transformEpoch();
    if (poseEpoch_ != epoch) {
        World(pose_.position, pose_.rotation, pose_.scale);
        poseEpoch_ = epoch;
    }
    return pose_;
}

Vec3 Transform::position() const { return owner_.parent() ? WorldPose().position : localPosition_; }

Quat Transform::rotation() const { return owner_.parent() ? WorldPose().rotation : localRotation_; }

Vec3 Transform::lossyScale() const { return owner_.parent() ? WorldPose().scale : localScale_; }

Vec3 Transform::TransformPoint(Vec3 local) const {
    const Pose& w = WorldPose();
    return w.position + w.rotation * (w.scale * local);
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    // Undoes TransformPoint in reverse order. An axis of zero scale cannot be undone and gives 0
    // instead of a division by zero.
    const Vec3 s = lossyScale();
    const Vec3 d = glm::inverse(rotation()) * (world - position());
    return {s.x != 0 ? d.x / s.x : 0, s.y != 0 ? d.y / s.y : 0, s.z != 0 ? d.z / s.z : 0};
}

void Transform::SetPosition(Vec3 p) {
    const Transform* par = parent();
    SetLocalPosition(par ? par->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(Quat q) {
    const Transform* par = parent();
    // Solves parent * local = q for local.
    SetLocalRotation(par ? glm::inverse(par->rotation()) * q : q);
}

// Multiplying on the right turns about the transform's own axes.
void Transform::Rotate(Vec3 eulerDegrees) { SetLocalRotation(localRotation_ * QuatFromEulerDegrees(eulerDegrees)); }

} // namespace bulwark::engine
