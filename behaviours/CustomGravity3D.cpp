/*
 * Switches the body's own gravity off on enabling, because the acceleration FixedUpdate applies
 * would otherwise add to it.
 */
#include "behaviours/CustomGravity3D.h"

#include "engine/physics/Rigidbody3D.h"

namespace bulwark {

void CustomGravity3D::OnEnable() {
    body_ = GetComponent<engine::Rigidbody3D>();
    if (engine::Rigidbody3D* body = body_.Get()) body->useGravity = false;
}

void CustomGravity3D::FixedUpdate() {
    // A gravityScale of 2 gives -19.62 with the default globalGravity.
    if (engine::Rigidbody3D* body = body_.Get())
        body->AddForce({0, globalGravity * gravityScale, 0}, engine::ForceMode::Acceleration);
}

} // namespace bulwark
