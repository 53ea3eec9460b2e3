/*
 * Turns the arm from the centre to the object by this frame's angle, so the radius is simply their
 * current distance and z is unchanged.
 */
#include "behaviours/OrbitAroundObject.h"

#include "behaviours/MotionMath.h"
#include "engine/Time.h"
#include "engine//GameObject.h"

namespace bulwark {

void OrbitAroundObject::Start() { initialRotation = transform().rotation(); }

void OrbitAroundObject::Update() {
    engine::GameObject* centre = objectToOrbit.Get();
    if (!centre) return;
    engine::Transform& t = transform();
    const engine::Vec3 pivot = centre->transform().position();
    const engine::Quat turn = motion::TurnAboutZ(speed * time().deltaTime());
    // The arm is measured from where the centre is now, so a centre that moves changes the radius
    // instead of carrying the object along.
    t.SetPosition(pivot + turn * (t.position() - pivot));
    t.SetRotation(initialRotation);
}

} // namespace bulwark
