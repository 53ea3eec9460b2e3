#pragma once
// A scene object: name, tag, layer, active flag, parent and children, a Transform, and
// its components. The World owns every GameObject; everything else holds Ref<> handles.
// Destroy() only marks the object (and its children); it is removed at the end of the
// frame, and until then it still exists and can be found.
#include "engine/ComponentCast.h"
#include "engine/Object.h"
#include "engine/Transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bulwark::engine {

class Component;
class World;

class GameObject : public Object {
public:
    GameObject(World& world, std::string name);
    ~GameObject() override;

    World& world() const { return world_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    // keepWorldPosition: the object stays where it is in the world.
    void SetParent(GameObject* parent, bool keepWorldPosition = true);
    GameObject* FindChild(std::string_view name) const;
    // Moves the object to the end of its parent's children (drawn last among them, so
    // on top in a UI). A root object has no sibling list here and stays as it is.
    void SetAsLastSibling();

    // Adds a component; on a live object outside a build it wakes at once.
    template <class T, class... Args> T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    template <class T> T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = ComponentCast<T>(c.get())) return t;
        return nullptr;
    }
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto* child : children_)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (const auto& c : components_)
            if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
        for (auto* child : children_) child->GetComponentsInChildren<T>(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    void Destroy();
    bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }

private:
    friend class World;
    void Attach(std::unique_ptr<Component> c);

    World& world_;
    Transform transform_;
    std::string name_;
    std::string tag_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool building_ = false;          // created inside a build scope, not yet woken
    bool dontDestroyOnLoad_ = false;
    bool freed_ = false;             // torn down; the World deletes it next
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

} // namespace bulwark::engine
