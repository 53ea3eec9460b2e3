#pragma once
// A template object: a named recipe that builds an object's components and children.
// World::Instantiate builds it at a world point with no rotation; the clone wakes
// (Awake, OnEnable) after the whole recipe has run, so settings written by the recipe
// are in place when Awake reads them.
#include <functional>
#include <string>

namespace bulwark::engine {

class GameObject;

struct Prefab {
    std::string name;
    std::function<void(GameObject&)> build;
    explicit operator bool() const { return static_cast<bool>(build); }
};

} // namespace bulwark::engine
