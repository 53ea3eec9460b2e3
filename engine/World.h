#pragma once
// The running game: every object and component, the scenes, time, input, routines, the
// systems (physics, rendering, audio), its services and its singletons. Code reaches
// its own World (Component::world(), or the World handed to it), never a global one;
// several Worlds may exist at once.
//
// Frame order (Frame()): [input is filled by the platform before the call] -> systems'
// BeginFrame (the UI dispatches the pointer here, before anything reads it) -> physics
// steps (Start of new components, FixedUpdate, systems' FixedStep: step and contact
// events) -> Start of new components -> Update -> routines resumed -> systems' LateFrame
// -> LateUpdate -> Render -> end-of-frame routines -> systems' EndOfFrame -> pending
// destructions -> pending scene load.
//
// Objects created inside a BuildScope (scene builds, Instantiate) wake only when the
// outermost scope closes, so the builder can set every field before Awake runs.
#include "engine/ComponentCast.h"
#include "engine/Component.h"
#include "engine/Dispatcher.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Math.h"
#include "engine/Prefab.h"
#include "engine/RandomStreams.h"
#include "engine/Routine.h"
#include "engine/RunConfig.h"
#include "engine/SingletonRegistry.h"
#include "engine/Time.h"
#include "engine/WorldSystem.h"
#include "engine/services/Services.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bulwark::engine {

class Component;
class PreferenceStore;
class World;

// Told after every scene load, the first included.
struct SceneLoaded {
    using Owner = World;
    const std::string& name;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Input& input() { return input_; }
    const Input& input() const { return input_; }
    RoutineScheduler& routines() { return routines_; }
    // This World's announcements: see engine/Dispatcher.h.
    Dispatcher& events() { return events_; }
    // Device services (clock, address opener, ...): see engine/services/Services.h.
    Services& services() { return services_; }
    const Services& services() const { return services_; }
    // The rules' and presentation's random streams: see engine/RandomStreams.h.
    RandomStreams& random() { return random_; }
    Random& rules() { return random_.rules(); }
    Random& presentation() { return random_.presentation(); }
    // This world's preference store: a fresh memory store until app/ opens the player's file.
    PreferenceStore& prefs() { return *prefs_; }
    // How the run was started. Configure opens the player's preference file in
    // config.dataDir (when given) and sets the frame rate (when given); call it before
    // the first scene loads.
    const RunConfig& config() const { return config_; }
    void Configure(RunConfig config);

    // --- objects ---
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    // Clones a template at a world point with no rotation.
    GameObject& Instantiate(const Prefab& prefab, Vec3 position, GameObject* parent = nullptr);
    void Destroy(GameObject& object);
    void Destroy(Component& component);
    // The object's root survives scene loads.
    void DontDestroyOnLoad(GameObject& object);

    GameObject* FindWithTag(std::string_view tag) const;   // first active object
    GameObject* Find(std::string_view name) const;         // first active object
    template <class T> T* FindObjectOfType(bool includeInactive = false) const;
    template <class T> void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const;
    // Counts every live (not yet freed) component of type T on active objects.
    template <class T> int CountObjectsOfType(bool includeInactive = false) const;
    std::size_t ObjectCount() const { return objects_.size(); }
    // Every component of type T not yet freed, active or not, in attach order, kept up to
    // date as components come and go: for code that visits one kind every frame without
    // searching the scene. Attaching a T while walking it may move it: walk by index.
    template <class T> const std::vector<T*>& ComponentsOfType();

    // --- singletons: one per type in this World ---
    // Null when there is none; callers skip what they meant to do with it.
    template <class T> T* Instance() const { return singletons_.Get<T>(); }
    // Persistent: the first live copy wins and survives scene loads; a later copy
    // destroys its own object (or only itself when destroyObject is false). Returns
    // whether `self` won.
    template <class T> bool ClaimPersistent(T& self, bool destroyObject = true);
    // Scene: the newest copy takes the slot.
    template <class T> void ClaimScene(T& self) { singletons_.Set(self); }
    // For OnDestroy: empties the slot when `self` holds it.
    template <class T> void Release(const T& self) { singletons_.Release(self); }

    class BuildScope {
    public:
        explicit BuildScope(World& w);
        ~BuildScope();
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

    private:
        World& world_;
    };

    // --- scenes ---
    using SceneBuilder = std::function<void(World&)>;
    void RegisterScene(std::string name, SceneBuilder build);
    bool HasScene(std::string_view name) const;
    // Replaces the current scene at the end of this frame. Unknown names log an error
    // and load nothing. Returns whether the name is known.
    bool LoadScene(std::string_view name);
    // Immediate load: for the first scene and tests, never from inside a frame.
    bool LoadSceneNow(std::string_view name);
    void ReloadScene() { LoadScene(activeScene_); }
    const std::string& activeSceneName() const { return activeScene_; }

    // --- systems ---
    template <class T, class... Args> T& AddSystem(Args&&... args) {
        auto s = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *s;
        systems_.push_back(std::move(s));
        return ref;
    }
    template <class T> T* GetSystem() const {
        for (const auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // --- the loop ---
    void Frame(float realSeconds);
    // Draws the current state again and presents it, running nothing else: no time,
    // input, updates, routines or sound. The paused loop keeps the window fresh with it.
    void Redraw();
    void SetApplicationPaused(bool paused);
    bool applicationPaused() const { return paused_; }
    void Quit(int exitCode = 0) { quitRequested_ = true; exitCode_ = exitCode; }
    bool quitRequested() const { return quitRequested_; }
    int exitCode() const { return exitCode_; }
    // Which phase of the frame is running, for code that must know (tests, asserts).
    enum class Phase { Idle, Physics, Update, Routines, LateUpdate, Render, EndOfFrame, Cleanup };
    Phase phase() const { return phase_; }

    // Called by GameObject/Component; not for game code.
    void OnComponentAttached(Component& c);
    void WakeHierarchy(GameObject& object);
    void SleepHierarchy(GameObject& object);
    void EnableComponent(Component& c);
    void DisableComponent(Component& c);
    // A transform or the hierarchy changed: every kept world pose is out of date.
    void TransformMoved() { ++transformEpoch_; }
    std::uint64_t transformEpoch() const { return transformEpoch_; }

private:
    // The wake-up of one component: Awake once, then OnEnable when it is enabled on an
    // active object and not being destroyed; queueStart: its Start is due (again).
    void AwakeAndEnable(Component& c, bool queueStart);
    void Disable(Component& c);  // OnDisable when it had OnEnable
    // The frame's steps, in the order of the frame (see the top of this file).
    void BeginFrameStep();
    void PhysicsSteps(int steps);
    void UpdateStep();
    void RoutinesStep();
    void LateUpdateStep();
    void RenderStep();
    void EndOfFrameStep();
    void CleanupStep();
    // Step of every started, enabled component that overrides it, in attach order.
    template <void (Component::*Step)(), unsigned char Bit> void RunComponents(std::vector<Component*>& list);
    void Forget(Component& c);  // drops a freed component from every list
    void RunPendingStarts();
    void ProcessDestroys();
    void FreeObject(GameObject& object);
    void DestroyNow(GameObject& object);
    void SwitchScene(const std::string& name);
    void CompactComponents();
    void MarkForDestroy(GameObject& object);

    Time time_;
    Input input_;
    RoutineScheduler routines_;
    Services services_;
    SingletonRegistry singletons_;
    RandomStreams random_;
    std::unique_ptr<PreferenceStore> prefs_;
    Dispatcher events_;
    RunConfig config_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;        // attach order; null once freed
    // Those whose FixedUpdate, Update, LateUpdate may be overridden (null once not).
    std::vector<Component*> fixedUpdaters_, updaters_, lateUpdaters_;
    struct TypeIndex {
        virtual ~TypeIndex() = default;
        virtual void Add(Component& c) = 0;
        virtual void Remove(Component& c) = 0;
    };
    template <class T> struct TypeIndexOf final : TypeIndex {
        std::vector<T*> items;
        void Add(Component& c) override {
            if (auto* t = ComponentCast<T>(&c)) items.push_back(t);
        }
        void Remove(Component& c) override {
            if (auto* t = ComponentCast<T>(&c)) std::erase(items, t);
        }
    };
    template <class T> static const void* TypeKey() {
        static const char key = 0;
        return &key;
    }
    std::vector<std::pair<const void*, std::unique_ptr<TypeIndex>>> typeIndexes_;
    std::vector<Component*> pendingStart_;
    std::vector<GameObject*> pendingDestroy_;
    std::vector<Component*> pendingComponentDestroy_;
    std::vector<GameObject*> building_;
    int buildDepth_ = 0;
    std::map<std::string, SceneBuilder, std::less<>> scenes_;
    std::string activeScene_;
    std::string pendingScene_;
    bool hasPendingScene_ = false;
    std::vector<std::unique_ptr<WorldSystem>> systems_;
    Phase phase_ = Phase::Idle;
    bool paused_ = false;
    bool quitRequested_ = false;
    int exitCode_ = 0;
    bool componentsDirty_ = false;
    std::uint64_t transformEpoch_ = 1;
};

template <class T> bool World::ClaimPersistent(T& self, bool destroyObject) {
    if (T* held = Instance<T>(); held && held != &self && !held->IsMarkedForDestroy()) {
        if (destroyObject) Destroy(self.gameObject());
        else Destroy(static_cast<Component&>(self));
        return false;
    }
    singletons_.Set(self);
    DontDestroyOnLoad(self.gameObject());
    return true;
}

template <class T> const std::vector<T*>& World::ComponentsOfType() {
    for (auto& [key, index] : typeIndexes_)
        if (key == TypeKey<T>()) return static_cast<TypeIndexOf<T>&>(*index).items;
    auto index = std::make_unique<TypeIndexOf<T>>();
    for (Component* c : components_)
        if (c) index->Add(*c);
    auto& items = index->items;
    typeIndexes_.emplace_back(TypeKey<T>(), std::move(index));
    return items;
}

template <class T> T* World::FindObjectOfType(bool includeInactive) const {
    for (Component* c : components_) {
        if (!c) continue;
        auto* t = ComponentCast<T>(c);
        if (t && (includeInactive || c->gameObject().activeInHierarchy())) return t;
    }
    return nullptr;
}

template <class T> void World::FindObjectsOfType(std::vector<T*>& out, bool includeInactive) const {
    for (Component* c : components_) {
        if (!c) continue;
        auto* t = ComponentCast<T>(c);
        if (t && (includeInactive || c->gameObject().activeInHierarchy())) out.push_back(t);
    }
}

template <class T> int World::CountObjectsOfType(bool includeInactive) const {
    int n = 0;
    for (Component* c : components_) {
        if (!c) continue;
        if (ComponentCast<T>(c) && (includeInactive || c->gameObject().activeInHierarchy())) ++n;
    }
    return n;
}

} // namespace bulwark::engine
