#pragma once
// What RotateAroundInSteps and RotateAround share: the turn direction (drawn per
// component between minDirection and maxDirection at start when randomizeDirection),
// and a turn by Euler angles that, with ignoreParentRotation, starts from the
// orientation of the last turn and goes about the world axes (so the parent's turns
// do not carry the object along), else goes about the object's own axes.
//
// Before the first turn lastRotation is all zero, which is no orientation at all; the
// first turn then starts from the object's rotation as it stands.
#include "engine/Component.h"
#include "engine/Math.h"

namespace bulwark {

class EulerTurner : public engine::Component {
public:
    engine::Vec3 direction{0, 0, 0};
    bool randomizeDirection = false;
    engine::Vec3 minDirection{0, 0, 0}, maxDirection{0, 0, 0};
    bool ignoreParentRotation = false;
    // runtime
    engine::Quat lastRotation{0, 0, 0, 0};

    void Start() override;

protected:
    void Turn(engine::Vec3 eulerDegrees);
};

} // namespace bulwark
