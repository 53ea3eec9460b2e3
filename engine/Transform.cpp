#include "engine/Transform.h"

#include "engine/GameObject.h"

namespace bulwark::engine {

Transform* Transform::parent() const {
    GameObject* p = owner_.parent();
    return p ? &p->transform() : nullptr;
}

Vec3 Transform::position() const {
    const Transform* p = parent();
    return p ? p->TransformPoint(localPosition_) : localPosition_;
}

Quat Transform::rotation() const {
    const Transform* p = parent();
    return p ? p->rotation() * localRotation_ : localRotation_;
}

Vec3 Transform::lossyScale() const {
    const Transform* p = parent();
    return p ? p->lossyScale() * localScale_ : localScale_;
}

Vec3 Transform::TransformPoint(Vec3 local) const { return position() + rotation() * (lossyScale() * local); }

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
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
    SetLocalRotation(par ? glm::inverse(par->rotation()) * q : q);
}

void Transform::Rotate(Vec3 eulerDegrees) { SetLocalRotation(localRotation_ * QuatFromEulerDegrees(eulerDegrees)); }

} // namespace bulwark::engine
