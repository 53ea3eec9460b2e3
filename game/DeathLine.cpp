#include "game/DeathLine.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collider3D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/Rigidbody3D.h"

namespace bulwark {

// The body's object: a collider on a child of a body takes the whole body with it.
void DeathLine::OnTriggerEnter2D(engine::Collider2D& other) {
    engine::Rigidbody2D* body = other.attachedRigidbody();
    DestroyEntered(body ? body->gameObject() : other.gameObject());
}

void DeathLine::OnTriggerEnter3D(engine::Collider3D& other) {
    engine::Rigidbody3D* body = other.attachedRigidbody();
    DestroyEntered(body ? body->gameObject() : other.gameObject());
}

void DeathLine::DestroyEntered(engine::GameObject& target) {
    if (&target == &gameObject()) return;  // never the zone itself
    world().Destroy(target);
}

} // namespace bulwark
