#pragma once
// A behaviour attached to one GameObject.
//
// Lifecycle, called by the World: Awake once when the object is first active in the
// hierarchy (objects built by a scene or template get it after the whole build);
// OnEnable whenever the component becomes active-and-enabled; Start once, before its
// first Update; Update every frame; LateUpdate after all Updates; FixedUpdate every
// physics step; OnDisable; OnDestroy when its destruction takes effect (end of frame).
// Physics events arrive after each physics step. Routines started here end when the
// object is deactivated or destroyed (disabling only the component keeps them).
#include "engine/Object.h"
#include "engine/Routine.h"

namespace bulwark::engine {

class GameObject;
class Transform;
class World;
class Time;
class Input;
struct Collision2D;
class Collider2D;
class Collider3D;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    World& world() const;
    const Time& time() const;
    const Input& input() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    // Shorthands for the owner's.
    template <class T> T* GetComponent() const;

    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();
    bool IsRoutineRunning(RoutineHandle handle) const;

    // Hooks. Defaults do nothing; the per-frame ones also tell the World that this
    // component keeps the default, so its passes stop calling it.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() { inheritedSteps_ |= kUpdateStep; }
    virtual void LateUpdate() { inheritedSteps_ |= kLateUpdateStep; }
    virtual void FixedUpdate() { inheritedSteps_ |= kFixedUpdateStep; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}
    virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
    virtual void OnTriggerEnter3D(Collider3D& /*other*/) {}

private:
    friend class GameObject;
    friend class World;
    static constexpr unsigned char kUpdateStep = 1, kLateUpdateStep = 2, kFixedUpdateStep = 4;
    GameObject* owner_ = nullptr;
    unsigned char inheritedSteps_ = 0;  // per-frame hooks found not overridden
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable delivered and OnDisable not yet
};

} // namespace bulwark::engine

#include "engine/GameObject.h"

namespace bulwark::engine {
template <class T> T* Component::GetComponent() const { return owner_->GetComponent<T>(); }
} // namespace bulwark::engine
