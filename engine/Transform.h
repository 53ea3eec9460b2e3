#pragma once
// Position, rotation (a quaternion) and local scale of one GameObject, relative to its
// parent. World values are derived on demand by walking up the parent chain (the
// hierarchies here are a level or two deep) and kept until any transform of the World
// changes, so a frame's drawing, which moves nothing, works each one out once. Version() changes on every local write so
// systems (the merged collision shape) can notice moves without callbacks.
#include "engine/Math.h"

#include <cstdint>

namespace bulwark::engine {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    GameObject& gameObject() const { return owner_; }
    Transform* parent() const;

    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void SetLocalPosition(Vec3 p) { localPosition_ = p; Moved(); }
    void SetLocalRotation(Quat q) { localRotation_ = q; Moved(); }
    void SetLocalScale(Vec3 s) { localScale_ = s; Moved(); }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);

    Vec3 eulerAngles() const { return EulerDegreesFromQuat(rotation()); }
    void SetEulerAngles(Vec3 degrees) { SetRotation(QuatFromEulerDegrees(degrees)); }

    // Unit axes of the world rotation.
    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    void Translate(Vec3 worldDelta) { SetPosition(position() + worldDelta); }
    void Rotate(Vec3 eulerDegrees);  // in local space, like a local turn

    std::uint32_t Version() const { return version_; }

private:
    struct Pose {
        Vec3 position{0, 0, 0};
        Quat rotation{1, 0, 0, 0};
        Vec3 scale{1, 1, 1};
    };
    void Moved();
    void World(Vec3& position, Quat& rotation, Vec3& scale) const;
    const Pose& WorldPose() const;

    GameObject& owner_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    std::uint32_t version_ = 0;
    mutable Pose pose_;
    mutable std::uint64_t poseEpoch_ = 0;  // the World's transform epoch pose_ was made in
};

} // namespace bulwark::engine
