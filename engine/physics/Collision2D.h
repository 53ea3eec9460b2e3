#pragma once
// What a component's OnCollisionEnter2D receives: the other side of a contact that began
// in the last physics step, seen from the receiving collider. Valid only during the call.
// The normal points from the other collider toward the receiver; relativeVelocity is the
// other side's velocity minus the receiver's at the contact point.
#include "engine/Math.h"

#include <string>
#include <string_view>

namespace bulwark::engine {

class Collider2D;
class Rigidbody2D;
class GameObject;

struct ContactPoint2D {
    Vec2 point{0.0f};
    Vec2 normal{0.0f};
    Vec2 relativeVelocity{0.0f};
    Collider2D* collider = nullptr;      // the other collider
    Collider2D* otherCollider = nullptr; // the receiver's collider
};

struct Collision2D {
    Collider2D* other = nullptr; // the collider hit
    Collider2D* self = nullptr;  // the receiver's own collider
    ContactPoint2D contact;      // one point: circle contacts have exactly one

    GameObject* gameObject() const;    // the other object
    Collider2D* collider() const { return other; }
    Collider2D* otherCollider() const { return self; }
    Rigidbody2D* rigidbody() const;      // the other collider's body, if any
    Rigidbody2D* otherRigidbody() const; // the receiver's body, if any
    const std::string& tag() const;      // the other object's tag
    bool CompareTag(std::string_view tag) const;
    Vec2 relativeVelocity() const { return contact.relativeVelocity; }
    int contactCount() const { return 1; }
    const ContactPoint2D& GetContact(int /*index*/) const { return contact; }
};

} // namespace bulwark::engine
