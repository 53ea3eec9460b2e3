#pragma once
// A per-world service the frame loop drives (physics, rendering, audio). Systems are
// owned by the World and see every phase of the frame; components never see them
// directly but through the component types each system provides.
namespace bulwark::engine {

class World;
class GameObject;
class Component;

class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    // At the top of each frame, before the physics steps and Update (UI input dispatch).
    virtual void BeginFrame(World&) {}
    // Once per physics step, after every FixedUpdate of that step.
    virtual void FixedStep(World&) {}
    // After Update and the routines: work that must see this frame's changes.
    virtual void LateFrame(World&) {}
    // The render phase (after LateUpdate).
    virtual void Render(World&) {}
    // After the end-of-frame routines, before pending destructions take effect.
    virtual void EndOfFrame(World&) {}
    // Shows what the render phase drew (a frame's EndOfFrame presents by itself; a
    // Redraw, which runs no EndOfFrame, calls this after Render).
    virtual void Present(World&) {}
    // A component is being freed (its OnDestroy has run). Drop every pointer to it.
    virtual void OnComponentDestroyed(Component&) {}
    // The scene is about to be replaced.
    virtual void OnSceneUnloading(World&) {}
    // The application was paused (focus lost) or resumed.
    virtual void OnApplicationPause(World&, bool /*paused*/) {}
};

} // namespace bulwark::engine
