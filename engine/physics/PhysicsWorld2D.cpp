/*
 * Wraps a Box2D world behind handles: calls on a body or fixture look it up in a slot pool and do
 * nothing, or return an empty value, when the handle is stale. Step empties the event queue and
 * runs Box2D, whose BeginContact callback queues new contacts, and then destroys the bodies whose
 * removal had to wait. Chain loops are kept per body outside the fixture pool, so they are
 * replaced and filtered as a group, and their touching contacts are carried across a replacement.
 * An explicit mass lives in the body's slot and is put back after fixture, chain and type changes.
 */
#include "engine/physics/PhysicsWorld2D.h"

#include "engine/Log.h"
#include "engine/SlotPool.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace bulwark::engine {

static_assert(sizeof(std::uintptr_t) >= sizeof(std::uint64_t), "user values live in Box2D's pointer fields");

namespace {

b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
Vec2 FromB2(const b2Vec2& v) { return {v.x, v.y}; }

// A value outside the enum also ends as static, through the last return.
b2BodyType ToB2(BodyType t) {
    switch (t) {
    case BodyType::Kinematic: return b2_kinematicBody;
    case BodyType::Dynamic: return b2_dynamicBody;
    case BodyType::Static: break;
    }
    return b2_staticBody;
}

BodyType FromB2(b2BodyType t) {
    switch (t) {
    case b2_kinematicBody: return BodyType::Kinematic;
    case b2_dynamicBody: return BodyType::Dynamic;
    case b2_staticBody: break;
    }
    return BodyType::Static;
}

// The definition only points at shape. CreateFixture clones it, so callers may pass a local shape
// that lives until that call.
b2FixtureDef MakeFixtureDef(const FixtureDef2D& def, const b2Shape* shape) {
    b2FixtureDef fd;
    fd.shape = shape;
    fd.friction = def.friction;
    fd.restitution = def.restitution;
    fd.restitutionThreshold = def.restitutionThreshold;
    fd.density = def.density;
    fd.isSensor = def.isTrigger;
    fd.filter.categoryBits = def.categoryBits;
    fd.filter.maskBits = def.maskBits;
    fd.userData.pointer = static_cast<std::uintptr_t>(def.userData);
    return fd;
}

// The chain loops of one body are one collider: contacts with any of them are one contact.
bool SameCollider(const b2Fixture* a, const b2Fixture* b) {
    if (a == b) return true;
    return a->GetBody() == b->GetBody() && a->GetType() == b2Shape::e_chain && b->GetType() == b2Shape::e_chain;
}

// Box2D may store the two fixtures of a contact in either order, so both are tried.
bool SamePair(const b2Contact* c, const b2Fixture* fa, const b2Fixture* fb) {
    const b2Fixture* oa = c->GetFixtureA();
    const b2Fixture* ob = c->GetFixtureB();
    return (SameCollider(oa, fa) && SameCollider(ob, fb)) || (SameCollider(oa, fb) && SameCollider(ob, fa));
}

bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// What a body handle resolves to. Box2D frees the fixtures along with their body, but the pool
// slots listed in fixtures must be released separately.
struct BodySlot {
    b2Body* body = nullptr;
    // 0 means the mass follows from the fixtures' densities.
    float explicitMass = 0.0f;
    std::vector<SlotHandle> fixtures; // owned by this body
    std::vector<b2Fixture*> chains;   // chain loops set by SetChainLoops
    // Reused slots keep their lists' memory, so a steady game allocates nothing here.
    void Reset() {
        body = nullptr;
        explicitMass = 0.0f;
        fixtures.clear();
        chains.clear();
    }
};

struct FixtureSlot {
    b2Fixture* fixture = nullptr;
    // Leads from a fixture back to its owner, whose list and mass must change when the fixture
    // goes.
    SlotHandle body;
};

SlotHandle Handle(BodyId id) { return {id.index, id.generation}; }
SlotHandle Handle(FixtureId id) { return {id.index, id.generation}; }

// A contact that was touching a body's chain loops when they were replaced; the new loops'
// first contact with the same fixture continues it rather than beginning a new one.
struct CarriedContact {
    const b2Fixture* other;
    const b2Body* chainBody;
};

} // namespace

struct PhysicsWorld2D::Impl final : b2ContactListener {
    b2World world;
    SlotPool<BodySlot> bodies;
    SlotPool<FixtureSlot> fixtures;
    std::vector<ContactEvent> events;
    // Bodies whose handles are already released but which Box2D still holds, because it cannot
    // destroy bodies during a step.
    std::vector<b2Body*> pendingDestroy;
    std::vector<CarriedContact> carried;
    std::vector<b2Vec2> scratch;
    // Drops as soon as DestroyBody is called, even while the Box2D body still waits in
    // pendingDestroy.
    int bodyCount = 0;

    explicit Impl(Vec2 gravity) : world(ToB2(gravity)) {
        // Box2D keeps this address, so the Impl must stay where it was built.
        world.SetContactListener(this);
        events.reserve(256);
    }

    b2Body* Body(BodyId id) const {
        const BodySlot* s = bodies.Get(Handle(id));
        return s ? s->body : nullptr;
    }

    BodySlot* Slot(BodyId id) { return bodies.Get(Handle(id)); }

    b2Fixture* Fixture(FixtureId id) const {
        const FixtureSlot* s = fixtures.Get(Handle(id));
        return s ? s->fixture : nullptr;
    }

    // Callers test the handle first, so a stale one returns quietly and the error is logged just
    // for live objects.
    bool Locked(const char* what) const {
        if (!world.IsLocked()) return false;
        Log::Error(std::string("PhysicsWorld2D: ") + what + " is not allowed during a step; ignored");
        return true;
    }

    // A new fixture can get the address of a freed one, and an entry left behind would then hide
    // its first contact.
    void ForgetCarried(const b2Fixture* f) {
        std::erase_if(carried, [f](const CarriedContact& c) { return c.other == f; });
    }

    // Puts the explicit mass back after Box2D has recomputed it from densities. For a body that is
    // not dynamic the value stays stored but unused.
    void ApplyMass(BodySlot& s) {
        b2Body* b = s.body;
        if (s.explicitMass <= 0.0f || b->GetType() != b2_dynamicBody) return;
        // Going back to the density figures first keeps an earlier explicit mass out of the
        // scaling. With density mass 2, inertia 0.5 and explicit mass 6, the factor is 3 and the
        // inertia becomes 1.5. A density mass of 0 gives factor 0 instead of a division by zero.
        b->ResetMassData();
        b2MassData md;
        b->GetMassData(&md);
        // Inertia scales with mass for a uniform change of density.
        md.I *= md.mass > 0.0f ? s.explicitMass / md.mass : 0.0f;
        md.mass = s.explicitMass;
        b->SetMassData(&md);
    }

    // Links the new fixture both ways: the slot names its body, and the body lists the slot.
    // Returns the none handle for a stale body or during a step.
    FixtureId AddFixture(BodyId id, const b2Shape& shape, const FixtureDef2D& def) {
        BodySlot* s = Slot(id);
        if (!s || Locked("adding a fixture")) return {};
        const b2FixtureDef fd = MakeFixtureDef(def, &shape);
        b2Fixture* f = s->body->CreateFixture(&fd);
        const SlotHandle h = fixtures.Acquire();
        FixtureSlot& fs = *fixtures.Get(h);
        fs.fixture = f;
        fs.body = Handle(id);
        s->fixtures.push_back(h);
        ApplyMass(*s);
        return {h.index, h.generation};
    }

    // Releases the pool slot only; destroying the Box2D fixture is left to the caller.
    // ForgetCarried needs the pointer, so it runs before the pointer is cleared.
    void FreeFixtureSlot(SlotHandle h) {
        FixtureSlot* fs = fixtures.Get(h);
        if (!fs) return;
        ForgetCarried(fs->fixture);
        fs->fixture = nullptr;
        fixtures.Release(h);
    }

    // An already touching contact between the same two colliders, or one carried over a
    // rebuild of chain loops, means this is not a new contact.
    bool Continues(b2Contact* contact, const b2Fixture* fa, const b2Fixture* fb) const {
        const b2Body* ba = fa->GetBody();
        const b2Body* bb = fb->GetBody();
        for (const CarriedContact& c : carried) {
            if ((c.other == fa && c.chainBody == bb && fb->GetType() == b2Shape::e_chain) ||
                (c.other == fb && c.chainBody == ba && fa->GetType() == b2Shape::e_chain))
                return true;
        }
        // Walk the moving body's list: the static field body touches every ball.
        const b2Body* scan = ba->GetType() != b2_staticBody ? ba : bb;
        for (const b2ContactEdge* ce = scan->GetContactList(); ce; ce = ce->next) {
            const b2Contact* other = ce->contact;
            // The contact being reported is in this list too and is already flagged as touching.
            // Without the first test it would match itself and no contact would count as new.
            if (other != contact && other->IsTouching() && SamePair(other, fa, fb)) return true;
        }
        return false;
    }

    // Box2D calls this while the world is locked, so it only records. User values and vectors are
    // copied, not pointers, which keeps an event readable after its bodies are destroyed.
    void BeginContact(b2Contact* contact) override {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        if (Continues(contact, fa, fb)) return;
        b2Body* ba = fa->GetBody();
        b2Body* bb = fb->GetBody();
        ContactEvent e;
        e.userA = ba->GetUserData().pointer;
        e.userB = bb->GetUserData().pointer;
        e.fixtureUserA = fa->GetUserData().pointer;
        e.fixtureUserB = fb->GetUserData().pointer;
        if (fa->IsSensor() || fb->IsSensor()) {
            e.kind = ContactEvent::TriggerEnter;
            // B is chosen when A alone is the sensor. Between two sensors the point is A's
            // position.
            const b2Body* solid = fa->IsSensor() && !fb->IsSensor() ? bb : ba;
            e.point = FromB2(solid->GetPosition());
            e.relativeVelocity = FromB2(bb->GetLinearVelocity() - ba->GetLinearVelocity());
        } else {
            e.kind = ContactEvent::CollisionBegin;
            b2WorldManifold wm;
            contact->GetWorldManifold(&wm);
            // wm.points is meaningful only up to pointCount, hence the fallback to A's position.
            const b2Vec2 p = contact->GetManifold()->pointCount > 0 ? wm.points[0] : ba->GetPosition();
            e.point = FromB2(p);
            e.normal = FromB2(wm.normal);
            // Velocities at the point include spin: a body turning at 2 rad/s adds 1 unit/s at a
            // point 0.5 from its centre.
            e.relativeVelocity =
                FromB2(bb->GetLinearVelocityFromWorldPoint(p) - ba->GetLinearVelocityFromWorldPoint(p));
        }
        events.push_back(e);
    }
};

PhysicsWorld2D::PhysicsWorld2D(Vec2 gravity) : impl_(std::make_unique<Impl>(gravity)) {}

PhysicsWorld2D::~PhysicsWorld2D() {
    // Box2D's world frees its bodies itself; drop the listener first so nothing calls back.
    impl_->world.SetContactListener(nullptr);
}

void PhysicsWorld2D::SetGravity(Vec2 gravity) { impl_->world.SetGravity(ToB2(gravity)); }
Vec2 PhysicsWorld2D::Gravity() const { return FromB2(impl_->world.GetGravity()); }

void PhysicsWorld2D::Step() {
    Impl& m = *impl_;
    m.events.clear();
    m.world.Step(kTimeStep, kVelocityIterations, kPositionIterations);
    // Must follow the step, when the world is unlocked again. The handles and slots of these
    // bodies were released earlier.
    for (b2Body* b : m.pendingDestroy) m.world.DestroyBody(b);
    m.pendingDestroy.clear();
    // A carried-over contact that has not re-begun within one step has ended.
    m.carried.clear();
}

const std::vector<ContactEvent>& PhysicsWorld2D::Events() const { return impl_->events; }
bool PhysicsWorld2D::IsLocked() const { return impl_->world.IsLocked(); }

BodyId PhysicsWorld2D::CreateBody(const BodyDef2D& def) {
    Impl& m = *impl_;
    if (m.Locked("creating a body")) return {};
    b2BodyDef bd;
    bd.type = ToB2(def.type);
    // Each bad value is replaced on its own: a NaN position with a good velocity starts at the
    // origin and keeps that velocity.
    bd.position = Finite(def.position) ? ToB2(def.position) : b2Vec2(0.0f, 0.0f);
    bd.angle = std::isfinite(def.angle) ? def.angle : 0.0f;
    bd.linearVelocity = Finite(def.linearVelocity) ? ToB2(def.linearVelocity) : b2Vec2(0.0f, 0.0f);
    bd.linearDamping = def.linearDamping;
    bd.gravityScale = def.gravityScale;
    bd.fixedRotation = def.fixedRotation;
    bd.bullet = def.bullet;
    bd.enabled = def.enabled;
    bd.userData.pointer = static_cast<std::uintptr_t>(def.userData);
    if (!Finite(def.position) || !Finite(def.linearVelocity) || !std::isfinite(def.angle))
        Log::Error("PhysicsWorld2D: body created with a non-finite position, angle or velocity; using zero");

    const SlotHandle h = m.bodies.Acquire();
    m.bodies.Get(h)->body = m.world.CreateBody(&bd);
    ++m.bodyCount;
    return {h.index, h.generation};
}

// Slots and carried contacts are dropped while the body pointer is still set. The body is then
// destroyed or queued, and its own slot is released last. A second call with the same handle finds
// no slot and returns.
void PhysicsWorld2D::DestroyBody(BodyId id) {
    Impl& m = *impl_;
    BodySlot* s = m.Slot(id);
    if (!s) return;
    for (SlotHandle f : s->fixtures) m.FreeFixtureSlot(f);
    // Chain loops have no pool slots, so carried entries are all there is to drop.
    for (b2Fixture* f : s->chains) m.ForgetCarried(f);
    s->fixtures.clear();
    s->chains.clear();
    // A later body could be given the same address and would inherit these entries.
    std::erase_if(m.carried, [b = s->body](const CarriedContact& c) { return c.chainBody == b; });
    if (m.world.IsLocked())
        m.pendingDestroy.push_back(s->body);
    else
        m.world.DestroyBody(s->body);
    s->body = nullptr;
    m.bodies.Release(Handle(id));
    --m.bodyCount;
}

bool PhysicsWorld2D::IsValid(BodyId id) const { return impl_->Body(id) != nullptr; }
int PhysicsWorld2D::BodyCount() const { return impl_->bodyCount; }

BodyType PhysicsWorld2D::GetType(BodyId id) const {
    const b2Body* b = impl_->Body(id);
    return b ? FromB2(b->GetType()) : BodyType::Static;
}

void PhysicsWorld2D::SetType(BodyId id, BodyType type) {
    BodySlot* s = impl_->Slot(id);
    if (!s || impl_->Locked("changing a body type")) return;
    // Box2D recomputes the mass here. An explicit mass survives a change to static or kinematic
    // and applies again once the body is dynamic.
    s->body->SetType(ToB2(type));
    impl_->ApplyMass(*s);
}

Vec2 PhysicsWorld2D::GetPosition(BodyId id) const {
    const b2Body* b = impl_->Body(id);
    return b ? FromB2(b->GetPosition()) : Vec2(0.0f);
}

float PhysicsWorld2D::GetAngle(BodyId id) const {
    const b2Body* b = impl_->Body(id);
    return b ? b->GetAngle() : 0.0f;
}

void PhysicsWorld2D::SetTransform(BodyId id, Vec2 position, float angle) {
    b2Body* b = impl_->Body(id);
    if (!b || impl_->Locked("moving a body")) return;
    // A NaN let in here would spread through the arithmetic of later steps.
    if (!Finite(position) || !std::isfinite(angle)) {
        Log::Error("PhysicsWorld2D: non-finite transform ignored");
        return;
    }
    // The body jumps with no sweep in between, so nothing on the way is hit.
    b->SetTransform(ToB2(position), angle);
}

// Keeps the angle and leaves the lock and finite checks to SetTransform.
void PhysicsWorld2D::SetPosition(BodyId id, Vec2 position) {
    if (b2Body* b = impl_->Body(id)) SetTransform(id, position, b->GetAngle());
}

Vec2 PhysicsWorld2D::GetLinearVelocity(BodyId id) const {
    const b2Body* b = impl_->Body(id);
    return b ? FromB2(b->GetLinearVelocity()) : Vec2(0.0f);
}

void PhysicsWorld2D::SetLinearVelocity(BodyId id, Vec2 velocity) {
    b2Body* b = impl_->Body(id);
    if (!b) return;
    if (!Finite(velocity)) {
        Log::Error("PhysicsWorld2D: non-finite velocity ignored");
        return;
    }
    // Box2D ignores this for static bodies and wakes a sleeping one if the velocity is not zero.
    b->SetLinearVelocity(ToB2(velocity));
}

void PhysicsWorld2D::ApplyLinearImpulse(BodyId id, Vec2 impulse) {
    b2Body* b = impl_->Body(id);
    if (!b) return;
    if (!Finite(impulse)) {
        Log::Error("PhysicsWorld2D: non-finite impulse ignored");
        return;
    }
    // Velocity changes at once by impulse over mass: 6 on a mass of 2 adds 3 units/s. Only dynamic
    // bodies respond.
    b->ApplyLinearImpulseToCenter(ToB2(impulse), true);
}

void PhysicsWorld2D::ApplyForce(BodyId id, Vec2 force) {
    b2Body* b = impl_->Body(id);
    if (!b) return;
    if (!Finite(force)) {
        Log::Error("PhysicsWorld2D: non-finite force ignored");
        return;
    }
    // Forces add up until the next step. A force of 100 on a mass of 2 adds 1 unit/s over 0.02 s,
    // before damping.
    b->ApplyForceToCenter(ToB2(force), true);
}

bool PhysicsWorld2D::IsAwake(BodyId id) const {
    const b2Body* b = impl_->Body(id);
    return b && b->IsAwake();
}

// Box2D gives 0 for static and kinematic bodies, even while an explicit mass is stored.
float PhysicsWorld2D::GetMass(BodyId id) const {
    const b2Body* b = impl_->Body(id);
    return b ? b->GetMass() : 0.0f;
}

void PhysicsWorld2D::SetMass(BodyId id, float mass) {
    BodySlot* s = impl_->Slot(id);
    if (!s || impl_->Locked("changing a mass")) return;
    if (!std::isfinite(mass)) {
        Log::Error("PhysicsWorld2D: non-finite mass ignored");
        return;
    }
    s->explicitMass = mass > 0.0f ? mass : 0.0f;
    // ApplyMass returns early when the stored mass is 0, so going back to the density mass needs
    // its own reset.
    if (s->explicitMass > 0.0f)
        impl_->ApplyMass(*s);
    else
        s->body->ResetMassData();
}

void PhysicsWorld2D::SetFixedRotation(BodyId id, bool fixed) {
    if (b2Body* b = impl_->Body(id)) b->SetFixedRotation(fixed);
}

// Adds continuous collision against other moving bodies; dynamic bodies already have it against
// static ones.
void PhysicsWorld2D::SetBullet(BodyId id, bool bullet) {
    if (b2Body* b = impl_->Body(id)) b->SetBullet(bullet);
}

void PhysicsWorld2D::SetGravityScale(BodyId id, float scale) {
    if (b2Body* b = impl_->Body(id)) b->SetGravityScale(scale);
}

// Box2D divides the velocity by 1 + step * damping: with damping 5, a speed of 11 becomes 10 after
// one step.
void PhysicsWorld2D::SetLinearDamping(BodyId id, float damping) {
    if (b2Body* b = impl_->Body(id)) b->SetLinearDamping(damping);
}

void PhysicsWorld2D::SetEnabled(BodyId id, bool enabled) {
    b2Body* b = impl_->Body(id);
    if (!b || impl_->Locked("enabling a body")) return;
    // Disabling destroys the body's contacts, so an overlap that is still there after enabling
    // begins again and is reported as new.
    b->SetEnabled(enabled);
}

bool PhysicsWorld2D::IsEnabled(BodyId id) const {
    const b2Body* b = impl_->Body(id);
    return b && b->IsEnabled();
}

// 0 can mean a stale handle or a value never set. The cast only serves the call; nothing is
// written.
std::uint64_t PhysicsWorld2D::GetUserData(BodyId id) const {
    const b2Body* b = impl_->Body(id);
    return b ? static_cast<std::uint64_t>(const_cast<b2Body*>(b)->GetUserData().pointer) : 0;
}

// Events already queued keep the old value, because BeginContact copied it.
void PhysicsWorld2D::SetUserData(BodyId id, std::uint64_t userData) {
    if (b2Body* b = impl_->Body(id)) b->GetUserData().pointer = static_cast<std::uintptr_t>(userData);
}

FixtureId PhysicsWorld2D::AddCircle(BodyId id, Vec2 center, float radius, const FixtureDef2D& def) {
    // NaN passes the radius <= 0 test as false, so the finite check is needed as well. Sizes are
    // checked before the handle, so a bad radius is logged even for a stale body.
    if (!Finite(center) || !std::isfinite(radius) || radius <= 0.0f) {
        Log::Error("PhysicsWorld2D: circle with a non-finite centre or a radius that is not positive ignored");
        return {};
    }
    b2CircleShape shape;
    shape.m_p = ToB2(center);
    shape.m_radius = radius;
    return impl_->AddFixture(id, shape, def);
}

// offset and angle are relative to the body. With a slop of 0.005, a half size of 0.002 gives a
// side of 0.004 and is refused, while 0.003 gives 0.006 and passes.
FixtureId PhysicsWorld2D::AddBox(BodyId id, Vec2 halfSize, Vec2 offset, float angle, const FixtureDef2D& def) {
    // Box2D needs a polygon with sides longer than its linear slop.
    if (!Finite(halfSize) || !Finite(offset) || !std::isfinite(angle) || halfSize.x * 2.0f <= b2_linearSlop ||
        halfSize.y * 2.0f <= b2_linearSlop) {
        Log::Error("PhysicsWorld2D: box with a non-finite or too small size ignored");
        return {};
    }
    b2PolygonShape shape;
    shape.SetAsBox(halfSize.x, halfSize.y, ToB2(offset), angle);
    return impl_->AddFixture(id, shape, def);
}

void PhysicsWorld2D::DestroyFixture(FixtureId id) {
    Impl& m = *impl_;
    // Fetched before the slot is freed, since the handle gives null afterwards.
    b2Fixture* f = m.Fixture(id);
    if (!f || m.Locked("destroying a fixture")) return;
    // DestroyBody frees a body's fixture slots with it, so a live fixture implies a live body and
    // neither lookup is checked for null.
    BodySlot& s = *m.bodies.Get(m.fixtures.Get(Handle(id))->body);
    std::erase(s.fixtures, Handle(id));
    m.FreeFixtureSlot(Handle(id));
    s.body->DestroyFixture(f);
    m.ApplyMass(s);
}

bool PhysicsWorld2D::IsValid(FixtureId id) const { return impl_->Fixture(id) != nullptr; }

void PhysicsWorld2D::SetFilter(FixtureId id, std::uint16_t categoryBits, std::uint16_t maskBits) {
    b2Fixture* f = impl_->Fixture(id);
    if (!f) return;
    // Starting from the current filter keeps its group index. SetFilterData also makes Box2D test
    // existing contacts against the new bits.
    b2Filter filter = f->GetFilterData();
    filter.categoryBits = categoryBits;
    filter.maskBits = maskBits;
    f->SetFilterData(filter);
}

// Contacts are noted first, because destroying the old loops destroys their contacts too. An empty
// span just removes the loops. 0 comes back for a stale handle, during a step, or when no loop was
// accepted.
int PhysicsWorld2D::SetChainLoops(BodyId id, std::span<const std::vector<Vec2>> loops, const FixtureDef2D& def) {
    Impl& m = *impl_;
    BodySlot* s = m.Slot(id);
    if (!s || m.Locked("replacing chain loops")) return 0;
    b2Body* body = s->body;

    // Remember who touches the old loops so the new loops do not report them as new hits.
    for (const b2ContactEdge* ce = body->GetContactList(); ce; ce = ce->next) {
        const b2Contact* c = ce->contact;
        if (!c->IsTouching()) continue;
        const b2Fixture* fa = c->GetFixtureA();
        const b2Fixture* fb = c->GetFixtureB();
        // Box2D makes no contacts between fixtures of one body, so exactly one side belongs to
        // this body.
        const b2Fixture* mine = fa->GetBody() == body ? fa : fb;
        if (mine->GetType() != b2Shape::e_chain) continue;
        // Stored once even if the fixture touches several edges or loops. Entries stay until the
        // end of the next Step, so a second rebuild before it keeps those of the first.
        const CarriedContact carry{mine == fa ? fb : fa, body};
        if (std::none_of(m.carried.begin(), m.carried.end(), [&](const CarriedContact& k) {
                return k.other == carry.other && k.chainBody == carry.chainBody;
            }))
            m.carried.push_back(carry);
    }
    for (b2Fixture* f : s->chains) body->DestroyFixture(f);
    s->chains.clear();

    const float minD2 = b2_linearSlop * b2_linearSlop;
    int created = 0, rejected = 0;
    for (const std::vector<Vec2>& loop : loops) {
        const std::size_t n = loop.size();
        bool ok = n >= 3;
        for (std::size_t i = 0; ok && i < n; ++i) {
            // The modulo also checks the closing edge from last to first vertex. Box2D closes the
            // loop itself, so A, B, C, A fails at i = 3, where the distance is 0. An empty loop
            // never gets here, as ok is already false.
            const Vec2 d = loop[(i + 1) % n] - loop[i];
            ok = Finite(loop[i]) && d.x * d.x + d.y * d.y > minD2;
        }
        if (!ok) {
            ++rejected;
            continue;
        }
        m.scratch.clear();
        for (Vec2 v : loop) m.scratch.push_back(ToB2(v));
        b2ChainShape shape;
        // CreateLoop copies the vertices, so scratch can be refilled for the next loop.
        shape.CreateLoop(m.scratch.data(), static_cast<int32>(n));
        const b2FixtureDef fd = MakeFixtureDef(def, &shape);
        // Kept in the body's own list, not the pool, so no FixtureId refers to a chain loop.
        s->chains.push_back(body->CreateFixture(&fd));
        ++created;
    }
    if (rejected > 0)
        Log::Error("PhysicsWorld2D: skipped " + std::to_string(rejected) +
                   " chain loop(s) with fewer than 3 vertices, non-finite or coincident vertices");
    m.ApplyMass(*s);
    return created;
}

int PhysicsWorld2D::ChainLoopCount(BodyId id) const {
    const b2Body* b = impl_->Body(id);
    // A body found above proves the slot exists, so this lookup needs no null check.
    return b ? static_cast<int>(impl_->bodies.Get(Handle(id))->chains.size()) : 0;
}

// Changes the present loops only; a later SetChainLoops takes the bits from its own def.
void PhysicsWorld2D::SetChainFilter(BodyId id, std::uint16_t categoryBits, std::uint16_t maskBits) {
    if (!impl_->Body(id)) return;
    for (b2Fixture* f : impl_->bodies.Get(Handle(id))->chains) {
        b2Filter filter = f->GetFilterData();
        filter.categoryBits = categoryBits;
        filter.maskBits = maskBits;
        f->SetFilterData(filter);
    }
}

} // namespace bulwark::engine
