/*
 * Answers questions about either side of a contact from its two collider pointers, giving null,
 * false or an empty tag when the pointer is null.
 */
#include "engine/physics/Collision2D.h"

#include "engine/GameObject.h"
#include "engine/physics/Collider2D.h"

namespace bulwark::engine {

GameObject* Collision2D::gameObject() const { return other ? &other->gameObject() : nullptr; }
Rigidbody2D* Collision2D::rigidbody() const { return other ? other->attachedRigidbody() : nullptr; }
Rigidbody2D* Collision2D::otherRigidbody() const { return self ? self->attachedRigidbody() : nullptr; }

const std::string& Collision2D::tag() const {
    // Static because tag() returns a reference, which must outlive the call.
    static const std::string none;
    return other ? other->gameObject().tag() : none;
}

bool Collision2D::CompareTag(std::string_view t) const { return other && other->gameObject().CompareTag(t); }

} // namespace bulwark::engine
