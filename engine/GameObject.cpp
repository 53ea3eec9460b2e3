/*
 * Keeps the parent and child links, the active flags and the component list of a scene object
 * consistent, and tells the World when a change makes a hierarchy wake, sleep or move. SetActive
 * and SetParent both compare activity along the parent chain, and stay silent towards the World's
 * wake and sleep calls while building_ is set.
 */
#include "engine/GameObject.h"

#include "engine/Component.h"
#include "engine/World.h"

#include <algorithm>

namespace bulwark::engine {

GameObject::GameObject(World& world, std::string name)
    : world_(world), transform_(*this), name_(std::move(name)) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_) return;
    const bool parentActive = !parent_ || parent_->activeInHierarchy();
    if (!active) {
        // Sleep runs before the flag is cleared and wake after it is set, so the World sees the
        // object as active in both calls.
        if (parentActive && !building_) world_.SleepHierarchy(*this);
        activeSelf_ = false;
    } else {
        activeSelf_ = true;
        if (parentActive && !building_) world_.WakeHierarchy(*this);
    }
}

void GameObject::SetParent(GameObject* parent, bool keepWorldPosition) {
    if (parent == parent_ || parent == this) return;
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // World values must be read before relinking, because afterwards they would be computed
    // through the new parent.
    const Vec3 pos = transform_.position();
    const Quat rot = transform_.rotation();
    const Vec3 scale = transform_.lossyScale();
    const bool wasActive = activeInHierarchy();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    world_.TransformMoved();
    if (parent_) {
        parent_->children_.push_back(this);
        dontDestroyOnLoad_ = false;
    }
    if (keepWorldPosition) {
        transform_.SetPosition(pos);
        transform_.SetRotation(rot);
        const Vec3 ps = parent_ ? parent_->transform_.lossyScale() : Vec3(1);
        // Dividing by the parent's scale keeps the world size: 6 under a parent of 2 becomes a
        // local 3. An axis where the parent is 0 takes the world value undivided.
        transform_.SetLocalScale({ps.x ? scale.x / ps.x : scale.x, ps.y ? scale.y / ps.y : scale.y,
                                  ps.z ? scale.z / ps.z : scale.z});
    }
    const bool nowActive = activeInHierarchy();
    if (!building_ && wasActive != nowActive) {
        if (nowActive) world_.WakeHierarchy(*this);
        else world_.SleepHierarchy(*this);
    }
}

// Searches depth first, so a match below the first child wins over a later direct child.
GameObject* GameObject::FindChild(std::string_view name) const {
    for (GameObject* c : children_) {
        if (c->name_ == name) return c;
        if (GameObject* deeper = c->FindChild(name)) return deeper;
    }
    return nullptr;
}

void GameObject::SetAsLastSibling() {
    if (!parent_ || parent_->children_.back() == this) return;
    auto& siblings = parent_->children_;
    const auto self = std::find(siblings.begin(), siblings.end(), this);
    // Moves this object to the end and keeps the others in order: rotating a in [a, b, c] gives
    // [b, c, a].
    std::rotate(self, self + 1, siblings.end());
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    // The owner is set before the World hears of the component, so code run from there can already
    // reach its object.
    c->owner_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    world_.OnComponentAttached(ref);
}

void GameObject::Destroy() { world_.Destroy(*this); }

} // namespace bulwark::engine
