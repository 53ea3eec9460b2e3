/*
 * Keeps components and the physics world in step. Enabling a component registers it here; Attach
 * then decides whether a collider joins a composite, waits as an orphan, shares a rigidbody's body
 * or gets a body of its own, and Detach undoes whichever it was. FixedStep pushes transforms
 * changed by code into the bodies, steps, writes the results back and then calls the contact
 * handlers. Version stamps tell code's writes from the system's own. A component's system_ pointer
 * marks it as registered, and the searches for bodies and composites rely on it, so the order in
 * which it is set and cleared matters.
 */
#include "engine/physics/PhysicsSystem2D.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/CompositeCollider2D.h"
#include "engine/physics/Rigidbody2D.h"

#include <algorithm>
#include <cmath>

namespace bulwark::engine {

namespace {

float AngleZ(const Quat& q) {
    // Gives an exact 0, which FrameBetween tests for to skip the rotation.
    if (q.x == 0 && q.y == 0 && q.z == 0) return 0;  // unturned: most objects
    const Vec3 r = q * Vec3(1, 0, 0);
    return std::atan2(r.y, r.x);
}

Vec2 XY(Vec3 v) { return {v.x, v.y}; }

template <class T> void EraseOne(std::vector<T*>& v, const T* p) {
    auto it = std::find(v.begin(), v.end(), p);
    if (it != v.end()) v.erase(it);
}

Collider2D* ColliderOf(std::uint64_t user) { return reinterpret_cast<Collider2D*>(static_cast<std::uintptr_t>(user)); }

// The collider's object and, when the body is on another object, that object too.
template <class Fn> void ForEachReceiver(Collider2D& collider, Fn&& fn) {
    GameObject& own = collider.gameObject();
    auto visit = [&](GameObject& o) {
        const auto& list = o.components();
        // By index: a handler may add components to its object.
        for (std::size_t i = 0; i < list.size(); ++i) {
            Component* c = list[i].get();
            if (c->isActiveAndEnabled()) fn(*c);
        }
    };
    visit(own);
    // The body is looked up after the first object's handlers have run, so if one of them disables
    // the rigidbody, its object is no longer visited through it.
    if (Rigidbody2D* rb = collider.attachedRigidbody(); rb && &rb->gameObject() != &own) visit(rb->gameObject());
}

} // namespace

PhysicsSystem2D::PhysicsSystem2D() {
    masks_.fill(kMaskAll);
    bodies_.reserve(256);
    colliders_.reserve(512);
}

PhysicsSystem2D::~PhysicsSystem2D() {
    // Components outliving the system (never in a normal teardown) must not call into it.
    for (Rigidbody2D* rb : bodies_) rb->system_ = nullptr;
    // With system_ null, the collider's OnDisable and ShapeChanged do nothing.
    for (Collider2D* c : colliders_) c->system_ = nullptr;
}

PhysicsSystem2D& PhysicsSystem2D::Of(World& world) {
    if (auto* s = world.GetSystem<PhysicsSystem2D>()) return *s;
    return world.AddSystem<PhysicsSystem2D>();
}

// Callers keep the sum and compare it only for equality; including the ancestors means that moving
// a parent also counts as moving the object.
std::uint64_t PhysicsSystem2D::Stamp(const Transform& transform) {
    std::uint64_t s = 0;
    for (const Transform* t = &transform; t; t = t->parent()) s += t->Version();
    return s;
}

// Expresses the object's pose in the body's turned frame. With the body at (10, 0) turned 90
// degrees and the object at (10, 2), d is (0, 2); turning it back by 90 degrees gives origin (2,
// 0). Scale stays the object's own, because the body frame has none.
BodyFrame2D PhysicsSystem2D::FrameBetween(const Transform& object, const Transform& bodyObject) {
    BodyFrame2D f;
    f.scale = XY(object.lossyScale());
    // On the body's own object origin and angle stay zero, and only the scale is needed.
    if (&object == &bodyObject) return f;
    const float bodyAngle = AngleZ(bodyObject.rotation());
    const Vec2 d = XY(object.position()) - XY(bodyObject.position());
    if (bodyAngle == 0) {
        f.origin = d;
    } else {
        const float c = std::cos(-bodyAngle), s = std::sin(-bodyAngle);
        f.origin = Vec2(c * d.x - s * d.y, s * d.x + c * d.y);
    }
    f.angle = AngleZ(object.rotation()) - bodyAngle;
    return f;
}

// --- layers ---

void PhysicsSystem2D::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
        Log::Error("PhysicsSystem2D: layer collision for layers " + std::to_string(a) + ", " + std::to_string(b) +
                   " ignored; 2D physics has layers 0 to 15");
        return;
    }
    if (collide) {
        // Both masks change so that the matrix stays symmetric: for layers 2 and 5, bit 5 changes
        // in masks_[2] and bit 2 in masks_[5].
        masks_[a] |= std::uint16_t(1u << b);
        masks_[b] |= std::uint16_t(1u << a);
    } else {
        masks_[a] &= std::uint16_t(~(1u << b));
        masks_[b] &= std::uint16_t(~(1u << a));
    }
    // Fixtures carry their own copy of the mask bits, so existing ones must be given the new
    // values.
    RefreshFilters();
}

bool PhysicsSystem2D::GetLayerCollision(int a, int b) const {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
    return (masks_[a] >> b) & 1u;
}

FixtureDef2D PhysicsSystem2D::FixtureDefFor(const Collider2D& c) const {
    int layer = c.gameObject().layer();
    // A layer outside 0 to 15 collides as layer 0, which keeps the shift and the masks_ index in
    // range.
    if (layer < 0 || layer >= kLayerCount) layer = 0;
    FixtureDef2D def;
    def.friction = c.sharedMaterial.friction;
    def.restitution = c.sharedMaterial.bounciness;
    def.restitutionThreshold = c.sharedMaterial.restitutionThreshold;
    def.density = c.density;
    def.isTrigger = c.isTrigger;
    def.categoryBits = std::uint16_t(1u << layer);
    def.maskBits = masks_[layer];
    // Deliver turns this value back into the collider through ColliderOf. For a composite it is
    // the composite itself, which is why contacts with merged boxes report the composite.
    def.userData = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&c));
    return def;
}

void PhysicsSystem2D::RefreshFilters() {
    for (Collider2D* c : colliders_) {
        const FixtureDef2D def = FixtureDefFor(*c);
        // A composite has no fixture_ of its own, since its outline is held as chains on
        // chainBody_, so each kind is updated through its own call.
        if (c->fixture_) physics_.SetFilter(c->fixture_, def.categoryBits, def.maskBits);
        if (auto* comp = dynamic_cast<CompositeCollider2D*>(c); comp && comp->chainBody_)
            physics_.SetChainFilter(comp->chainBody_, def.categoryBits, def.maskBits);
    }
}

// --- registration ---

Rigidbody2D* PhysicsSystem2D::FindRigidbody(GameObject& object) const {
    // A rigidbody that is not registered here is passed over and the search goes on to the parent,
    // so colliders never join a body that does not exist.
    for (GameObject* o = &object; o; o = o->parent())
        if (auto* rb = o->GetComponent<Rigidbody2D>(); rb && rb->system_ == this) return rb;
    return nullptr;
}

CompositeCollider2D* PhysicsSystem2D::FindComposite(GameObject& object) const {
    for (GameObject* o = &object; o; o = o->parent())
        if (auto* comp = o->GetComponent<CompositeCollider2D>(); comp && comp->system_ == this) return comp;
    return nullptr;
}

void PhysicsSystem2D::BodyEnabled(Rigidbody2D& rb) {
    if (rb.system_) return;
    const Transform& t = rb.transform();
    BodyDef2D def;
    def.type = ToBodyType(rb.bodyType);
    def.position = XY(t.position());
    def.angle = AngleZ(t.rotation());
    // Velocity saved by BodyDisabled comes back here when the component is enabled again.
    def.linearVelocity = rb.pendingVelocity_;
    def.userData = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&rb));
    rb.body_ = physics_.CreateBody(def);
    rb.system_ = this;
    rb.ApplySettings();
    rb.stamp_ = Stamp(t);
    rb.writtenAngle_ = def.angle;
    bodies_.push_back(&rb);
    // Must come after system_ is set, or FindRigidbody would not find this body and the colliders
    // below would stay where they are.
    ReattachSubtree(rb.gameObject());
}

void PhysicsSystem2D::BodyDisabled(Rigidbody2D& rb) {
    if (rb.system_ != this) return;
    // Detach clears rigidbody_, so the affected colliders are listed first; the same list serves
    // to attach them again below.
    scratch_.clear();
    for (Collider2D* c : colliders_)
        if (c->rigidbody_ == &rb) scratch_.push_back(c);
    rb.pendingVelocity_ = physics_.GetLinearVelocity(rb.body_);
    // Shapes come off while the body still exists. The body is destroyed and system_ cleared
    // before any collider is attached again, so that FindRigidbody cannot return this one.
    for (Collider2D* c : scratch_) Detach(*c);
    physics_.DestroyBody(rb.body_);
    rb.body_ = {};
    rb.system_ = nullptr;
    EraseOne(bodies_, &rb);
    // The colliders fall back to an ancestor's body or their own, unless they are going too.
    for (Collider2D* c : scratch_)
        if (c->system_ == this && !c->gameObject().IsMarkedForDestroy()) Attach(*c);
}

void PhysicsSystem2D::ReattachSubtree(GameObject& root) {
    scratch_.clear();
    root.GetComponentsInChildren<Collider2D>(scratch_);
    for (Collider2D* c : scratch_) {
        if (c->system_ != this || c->composite_ || c->orphan_) continue; // members follow their composite
        // Colliders under a nearer rigidbody keep their body; only those whose nearest registered
        // body has changed are moved.
        if (FindRigidbody(c->gameObject()) != c->rigidbody_) Attach(*c);
    }
}

void PhysicsSystem2D::ColliderEnabled(Collider2D& c) {
    if (c.system_) return;
    c.system_ = this;
    colliders_.push_back(&c);
    if (auto* comp = dynamic_cast<CompositeCollider2D*>(&c))
        CompositeEnabled(*comp);
    else
        Attach(c);
}

void PhysicsSystem2D::ColliderDisabled(Collider2D& c) {
    if (c.system_ != this) return;
    Detach(c);
    EraseOne(colliders_, &c);
    // Cleared after Detach but before CompositeDisabled, so that FindComposite skips this
    // composite when its former members look for a new one.
    c.system_ = nullptr;
    if (auto* comp = dynamic_cast<CompositeCollider2D*>(&c)) CompositeDisabled(*comp);
}

void PhysicsSystem2D::ColliderChanged(Collider2D& c) {
    if (c.system_ != this) return;
    if (auto* comp = dynamic_cast<CompositeCollider2D*>(&c)) {
        comp->chainsCurrent_ = false; // material, trigger or density: new fixtures
        // Runs at once in Manual mode too, and reads the members where they stand now.
        comp->Rebuild();
    } else if (c.composite_ && c.usedByComposite) {
        // A member has no shape of its own, so the change waits for the composite's next rebuild;
        // several changes before a step cost one trace.
        c.composite_->MarkDirty();
    } else {
        // Also reached when usedByComposite has just been cleared: composite_ is still set, and
        // the Detach inside Attach takes the box out before it gets its own shape.
        Attach(c);
    }
}

void PhysicsSystem2D::CompositeEnabled(CompositeCollider2D& comp) {
    composites_.push_back(&comp);
    Attach(comp);
    // Gather the members under it, from an outer composite or from the orphans.
    scratch_.clear();
    comp.gameObject().GetComponentsInChildren<Collider2D>(scratch_);
    for (Collider2D* c : scratch_) {
        if (c->system_ != this || !c->usedByComposite || c->composite_ == &comp) continue;
        // The nearest composite wins, so boxes under an inner composite stay with it.
        if (dynamic_cast<BoxCollider2D*>(c) && FindComposite(c->gameObject()) == &comp) Attach(*c);
    }
}

void PhysicsSystem2D::CompositeDisabled(CompositeCollider2D& comp) {
    EraseOne(composites_, &comp);
    left_.clear();
    for (auto& m : comp.members_) {
        // Clearing the link first keeps Detach from calling RemoveMember on the composite that is
        // going away. Attach may then find an outer composite, or leave the box among the orphans.
        m.box->composite_ = nullptr;
        left_.push_back(m.box);
    }
    comp.members_.clear();
    for (BoxCollider2D* box : left_)
        if (box->system_ == this && !box->gameObject().IsMarkedForDestroy()) Attach(*box);
}

void PhysicsSystem2D::Attach(Collider2D& c) {
    // Starting from a detached state lets the same call serve first attachment and every later
    // change, without leaving a second fixture or list entry behind.
    Detach(c);
    if (c.usedByComposite) {
        // Only boxes can be merged; another shape with usedByComposite set goes on to get its own
        // fixture below.
        if (auto* box = dynamic_cast<BoxCollider2D*>(&c)) {
            if (CompositeCollider2D* comp = FindComposite(c.gameObject())) {
                c.composite_ = comp;
                comp->AddMember(*box);
            } else {
                c.orphan_ = true;
                orphans_.push_back(box);
            }
            // Members and orphans get neither body nor fixture here; body_ stays empty, so Detach
            // has no shapes to remove for them.
            return;
        }
    }
    Rigidbody2D* rb = FindRigidbody(c.gameObject());
    const Transform* bodyObject;
    if (rb) {
        c.rigidbody_ = rb;
        c.body_ = rb->body_;
        bodyObject = &rb->transform();
    } else {
        const Transform& t = c.transform();
        BodyDef2D def;
        def.position = XY(t.position());
        def.angle = AngleZ(t.rotation());
        c.ownBody_ = c.body_ = physics_.CreateBody(def);
        // SyncBeforeStep compares against this stamp and moves the own body only after the object
        // has been written.
        c.stamp_ = Stamp(t);
        ownBodies_.push_back(&c);
        bodyObject = &t;
    }
    c.AttachShapes(*this, c.body_, FrameBetween(c.transform(), *bodyObject));
}

// Undoes each kind of attachment that is present and does nothing for a collider that has none.
// Shapes are removed before the own body, since DetachShapes still works on that body.
void PhysicsSystem2D::Detach(Collider2D& c) {
    if (c.composite_) {
        if (auto* box = dynamic_cast<BoxCollider2D*>(&c)) c.composite_->RemoveMember(*box);
        c.composite_ = nullptr;
    }
    if (c.orphan_) {
        EraseOne(orphans_, static_cast<const BoxCollider2D*>(dynamic_cast<BoxCollider2D*>(&c)));
        c.orphan_ = false;
    }
    if (c.body_) c.DetachShapes(*this);
    if (c.ownBody_) {
        physics_.DestroyBody(c.ownBody_);
        c.ownBody_ = {};
        EraseOne(ownBodies_, &c);
    }
    c.body_ = {};
    c.rigidbody_ = nullptr;
}

void PhysicsSystem2D::OnComponentDestroyed(Component& component) {
    // OnDisable has unhooked them already; this only guards against a missed path.
    if (auto* c = dynamic_cast<Collider2D*>(&component); c && c->system_ == this) ColliderDisabled(*c);
    if (auto* rb = dynamic_cast<Rigidbody2D*>(&component); rb && rb->system_ == this) BodyDisabled(*rb);
}

// --- the step ---

void PhysicsSystem2D::SyncBeforeStep() {
    // Objects moved by code carry their bodies along.
    for (Rigidbody2D* rb : bodies_) {
        const std::uint64_t s = Stamp(rb->transform());
        // WriteBack stamps the transforms it writes, so a body's simulated motion is not taken for
        // a move by code.
        if (s == rb->stamp_) continue;
        rb->stamp_ = s;
        const Transform& t = rb->transform();
        physics_.SetTransform(rb->body_, XY(t.position()), AngleZ(t.rotation()));
        // Read back from the body because WriteBack compares it exactly with GetAngle; the angle
        // passed in might differ by rounding and look like a turn.
        rb->writtenAngle_ = physics_.GetAngle(rb->body_);
    }
    for (Collider2D* c : ownBodies_) {
        const std::uint64_t s = Stamp(c->transform());
        if (s == c->stamp_) continue;
        c->stamp_ = s;
        const Transform& t = c->transform();
        physics_.SetTransform(c->ownBody_, XY(t.position()), AngleZ(t.rotation()));
    }
    // usedByComposite boxes that have come under a composite since they were enabled.
    if (!orphans_.empty()) {
        left_.clear();
        for (BoxCollider2D* box : orphans_)
            if (FindComposite(box->gameObject())) left_.push_back(box);
        // Attach erases the box from orphans_, so the boxes to move are gathered before the list
        // is changed.
        for (BoxCollider2D* box : left_) Attach(*box);
    }
    for (std::size_t i = 0; i < composites_.size(); ++i) {
        CompositeCollider2D& comp = *composites_[i];
        if (comp.generationType != CompositeCollider2D::GenerationType::Synchronous) {
            // A manual composite still generates once on a new body (when enabled).
            if (!comp.chainsCurrent_) comp.Rebuild();
            continue;
        }
        left_.clear();
        comp.CheckMembers(left_);
        // Leavers go first: removing them sets dirty_, so the check below covers both lost and
        // moved members with one rebuild.
        for (BoxCollider2D* box : left_) Attach(*box);
        if (comp.dirty_) comp.Rebuild();
    }
}

void PhysicsSystem2D::WriteBack() {
    for (Rigidbody2D* rb : bodies_) {
        // Static bodies are not moved by the step and sleeping ones have not moved, so their
        // transforms are left unwritten and dependent stamps do not change.
        if (rb->bodyType == RigidbodyType2D::Static || !physics_.IsAwake(rb->body_)) continue;
        Transform& t = rb->transform();
        const Vec2 p = physics_.GetPosition(rb->body_);
        if (t.parent()) {
            // Body positions are in world space; without a parent, local and world position are
            // the same, so the local one can be written directly. Either way the object keeps its
            // z.
            t.SetPosition(Vec3(p, t.position().z));
        } else {
            t.SetLocalPosition(Vec3(p, t.localPosition().z));
        }
        if (!rb->freezeRotation) {
            const float a = physics_.GetAngle(rb->body_);
            // SetRotation replaces the whole orientation with a turn about z, so it is skipped
            // until the body really turns; until then a tilt out of the plane survives.
            if (a != rb->writtenAngle_) {
                t.SetRotation(glm::angleAxis(a, Vec3(0, 0, 1)));
                rb->writtenAngle_ = a;
            }
        }
        // Taken after the writes above. With the old stamp, the next SyncBeforeStep would see a
        // move by code and set the body's transform again.
        rb->stamp_ = Stamp(t);
    }
}

void PhysicsSystem2D::Deliver() {
    const std::vector<ContactEvent>& events = physics_.Events();
    for (const ContactEvent& e : events) {
        Collider2D* a = ColliderOf(e.fixtureUserA);
        Collider2D* b = ColliderOf(e.fixtureUserB);
        // Skip a contact whose collider a handler has already switched off.
        if (!a || !b || a->system_ != this || b->system_ != this) continue;
        if (e.kind == ContactEvent::TriggerEnter) {
            ForEachReceiver(*a, [&](Component& c) { c.OnTriggerEnter2D(*b); });
            ForEachReceiver(*b, [&](Component& c) { c.OnTriggerEnter2D(*a); });
            continue;
        }
        Collision2D toA;
        toA.other = b;
        toA.self = a;
        // The event's normal points from A to B and its velocity is B's minus A's. With A still
        // and B moving at (0, -3), A is told (0, -3) and B is told (0, 3), each seeing the other
        // side's motion relative to itself.
        toA.contact = {e.point, -e.normal, e.relativeVelocity, b, a};
        ForEachReceiver(*a, [&](Component& c) { c.OnCollisionEnter2D(toA); });
        Collision2D toB;
        toB.other = a;
        toB.self = b;
        toB.contact = {e.point, e.normal, -e.relativeVelocity, a, b};
        ForEachReceiver(*b, [&](Component& c) { c.OnCollisionEnter2D(toB); });
    }
}

void PhysicsSystem2D::FixedStep(World&) {
    SyncBeforeStep();
    physics_.Step();
    // Counted before delivery, so handlers reading stepCount() see the step that caused their
    // contact.
    ++steps_;
    WriteBack();
    // Comes last so that handlers see the positions after the step; whatever they move is picked
    // up by the next SyncBeforeStep.
    Deliver();
}

} // namespace bulwark::engine
