/*
 * Looks the main camera up once in Start and copies its rotation in Update; a camera that becomes
 * the main one later is not picked up, and without any the object keeps its rotation.
 */
#include "behaviours/RotateTowardsCamera.h"

#include "engine/World.h"
#include "engine/render/Camera.h"

namespace bulwark {

void RotateTowardsCamera::Start() {
    if (engine::Camera* camera = engine::Camera::Main(world())) cameraTransform = &camera->gameObject();
}

void RotateTowardsCamera::Update() {
    if (engine::GameObject* camera = cameraTransform.Get()) transform().SetRotation(camera->transform().rotation());
}

} // namespace bulwark
