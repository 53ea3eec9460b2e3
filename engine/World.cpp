/*
 * Owns the game objects and drives their components through waking, starting, updating and
 * destruction, one Frame at a time. Attaching a component puts it in the update lists and the
 * start queue; Awake and OnEnable follow at once, or when the outermost BuildScope closes, or when
 * its object becomes active. Destroying only marks and queues: ProcessDestroys runs the closing
 * hooks and frees the memory, normally in CleanupStep. The component lists hold raw pointers that
 * are nulled on removal and squeezed out later, so passes can walk them by index while hooks
 * change the game.
 */
#include "engine/World.h"

#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/services/GameService.h"
#include "engine/services/HttpClient.h"

#include <algorithm>

namespace bulwark::engine {

World::World() : routines_(time_), prefs_(std::make_unique<PreferenceStore>()) {
    for (auto* list : {&components_, &fixedUpdaters_, &updaters_, &lateUpdaters_}) list->reserve(1024);
    pendingStart_.reserve(256);
    pendingDestroy_.reserve(64);
}

World::~World() {
    // Routines stop before their owners go. The systems are cleared last, because Forget still
    // reports each freed component to them.
    routines_.StopEverything();
    // Tear down every object with its OnDisable/OnDestroy, so components can unhook.
    for (auto& o : objects_)
        if (!o->parent()) MarkForDestroy(*o);
    ProcessDestroys();
    systems_.clear();
}

void World::Configure(RunConfig config) {
    config_ = std::move(config);
    if (!config_.dataDir.empty()) prefs_->Open(config_.dataDir / "preferences.sqlite");
    if (config_.frameRate > 0) time_.SetTargetFrameRate(config_.frameRate);
}

// --- objects ---

GameObject& World::CreateObject(std::string name, GameObject* parent) {
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    GameObject& o = *objects_.back();
    // Inside a BuildScope the object is only noted: its components stay asleep until the scope
    // closes.
    if (buildDepth_ > 0) {
        o.building_ = true;
        building_.push_back(&o);
    }
    if (parent) o.SetParent(parent, false);
    return o;
}

GameObject& World::Instantiate(const Prefab& prefab, Vec3 position, GameObject* parent) {
    // The scope closes on return, so Awake runs after the prefab is built, placed and parented.
    // Inside an outer scope it waits for that one.
    BuildScope scope(*this);
    GameObject& o = CreateObject(prefab.name.empty() ? "Clone" : prefab.name);
    // The object has no parent yet, so this sets its world position.
    o.transform().SetPosition(position);
    if (prefab.build) prefab.build(o);
    if (parent) o.SetParent(parent, true);
    return o;
}

World::BuildScope::BuildScope(World& w) : world_(w) { ++world_.buildDepth_; }

World::BuildScope::~BuildScope() {
    // Scopes nest by count; just the outermost one wakes what was built.
    if (--world_.buildDepth_ > 0) return;
    // Wake in creation order; waking may build more objects, which wake on their own.
    std::vector<GameObject*> built;
    // Taking the list first leaves building_ empty for objects that waking creates in scopes of
    // their own.
    built.swap(world_.building_);
    // All flags are cleared before the first Awake, so a hook that enables or attaches a component
    // on a later object of the batch takes effect at once.
    for (GameObject* o : built) o->building_ = false;
    for (GameObject* o : built) {
        // An inactive object sleeps on until WakeHierarchy reaches it.
        if (!o->activeInHierarchy()) continue;
        // Attaching queued their Start already.
        for (std::size_t i = 0; i < o->components_.size(); ++i) world_.AwakeAndEnable(*o->components_[i], false);
    }
}

// Awake runs once in a component's life; OnEnable runs each time it becomes active, paired with
// OnDisable through enabledCalled_. The flags are set before the hooks, so a hook that comes back
// here does not run itself again.
void World::AwakeAndEnable(Component& c, bool queueStart) {
    if (!c.awoken_) {
        c.awoken_ = true;
        c.Awake();
    }
    // Tested after Awake, which may itself have disabled the component, deactivated its object or
    // destroyed either.
    if (c.enabled_ && !c.enabledCalled_ && c.gameObject().activeInHierarchy() && !c.IsMarkedForDestroy()) {
        c.enabledCalled_ = true;
        c.OnEnable();
        // A component can be queued twice this way; the started_ test in RunPendingStarts skips
        // the second entry.
        if (queueStart && !c.started_) pendingStart_.push_back(&c);
    }
}

void World::Disable(Component& c) {
    if (!c.enabledCalled_) return;
    c.enabledCalled_ = false;
    c.OnDisable();
}

void World::OnComponentAttached(Component& c) {
    components_.push_back(&c);
    // Every component joins all three update lists; RunComponents drops it from those whose hook
    // it does not override.
    fixedUpdaters_.push_back(&c);
    updaters_.push_back(&c);
    lateUpdaters_.push_back(&c);
    for (auto& entry : typeIndexes_) entry.second->Add(c);
    pendingStart_.push_back(&c);
    GameObject& o = c.gameObject();
    // Waking is left to the closing BuildScope or to WakeHierarchy.
    if (o.building_ || !o.activeInHierarchy()) return;
    AwakeAndEnable(c, false);
}

void World::WakeHierarchy(GameObject& object) {
    // An object switched off itself keeps its whole subtree asleep.
    if (!object.activeSelf_) return;
    // Walked by index with the size read anew, since Awake may attach components and move the
    // vector's storage.
    for (std::size_t i = 0; i < object.components_.size(); ++i) AwakeAndEnable(*object.components_[i], true);
    for (std::size_t i = 0; i < object.children_.size(); ++i) WakeHierarchy(*object.children_[i]);
}

void World::SleepHierarchy(GameObject& object) {
    // Children sleep before their parent. A child that is switched off is already asleep.
    for (GameObject* child : object.children_)
        if (child->activeSelf_) SleepHierarchy(*child);
    for (auto& cp : object.components_) {
        routines_.StopAll(cp.get());
        Disable(*cp);
    }
}

void World::EnableComponent(Component& c) {
    // Nothing is lost by returning: the later wake reads enabled_ for itself.
    if (!c.gameObject().activeInHierarchy() || c.gameObject().building_) return;
    AwakeAndEnable(c, true);
}

// Unlike SleepHierarchy, this does not stop the component's routines.
void World::DisableComponent(Component& c) { Disable(c); }

void World::MarkForDestroy(GameObject& object) {
    // The mark keeps an object from being queued twice, for example when both a parent and its
    // child are destroyed in one frame.
    if (object.marked_) return;
    object.marked_ = true;
    pendingDestroy_.push_back(&object);
    for (GameObject* child : object.children_) MarkForDestroy(*child);
}

void World::Destroy(GameObject& object) { MarkForDestroy(object); }

void World::Destroy(Component& component) {
    if (component.marked_) return;
    component.marked_ = true;
    pendingComponentDestroy_.push_back(&component);
}

void World::DontDestroyOnLoad(GameObject& object) {
    // The flag goes on the root because SwitchScene looks at roots alone and destroys whole trees.
    GameObject* root = &object;
    while (root->parent_) root = root->parent_;
    root->dontDestroyOnLoad_ = true;
}

GameObject* World::FindWithTag(std::string_view tag) const {
    for (const auto& o : objects_)
        if (o->tag_ == tag && o->activeInHierarchy()) return o.get();
    return nullptr;
}

GameObject* World::Find(std::string_view name) const {
    for (const auto& o : objects_)
        if (o->name_ == name && o->activeInHierarchy()) return o.get();
    return nullptr;
}

void World::ProcessDestroys() {
    // Components first: destroying only a component leaves its object alone.
    while (!pendingComponentDestroy_.empty()) {
        std::vector<Component*> batch;
        // Hooks may queue more destroys; they land in the emptied list and the loop takes them as
        // the next batch.
        batch.swap(pendingComponentDestroy_);
        for (Component* c : batch) {
            if (c->gameObject().marked_) continue;  // goes with its object below
            routines_.StopAll(c);
            Disable(*c);
            // A component that never woke gets no OnDestroy.
            if (c->awoken_) c->OnDestroy();
            // Drops the raw pointers to the component before the erase below frees it.
            Forget(*c);
            auto& list = c->gameObject().components_;
            std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
            componentsDirty_ = true;
        }
    }
    while (!pendingDestroy_.empty()) {
        std::vector<GameObject*> batch;
        batch.swap(pendingDestroy_);
        for (GameObject* o : batch) {
            // Objects already inactive had their OnDisable when they went to sleep.
            if (o->activeInHierarchy()) {
                for (auto& cp : o->components_) {
                    routines_.StopAll(cp.get());
                    Disable(*cp);
                }
            }
            for (auto& cp : o->components_) routines_.StopAll(cp.get());
        }
        // The batch goes in passes: disable all, then OnDestroy for all, then free. A hook can
        // therefore still reach the other objects dying with it.
        for (GameObject* o : batch)
            for (auto& cp : o->components_)
                if (cp->awoken_) cp->OnDestroy();
        for (GameObject* o : batch) FreeObject(*o);
        // FreeObject only unlinks and flags; the objects' memory goes here, once no link between
        // members of the batch is needed.
        std::erase_if(objects_, [](const std::unique_ptr<GameObject>& p) { return p->freed_; });
    }
}

void World::FreeObject(GameObject& object) {
    for (auto& cp : object.components_) {
        Forget(*cp);
    }
    object.components_.clear();
    componentsDirty_ = true;
    if (object.parent_) {
        std::erase(object.parent_->children_, &object);
        object.parent_ = nullptr;
    }
    // A child attached after its parent was marked is not in the batch; it lives on as a root.
    for (GameObject* child : object.children_) child->parent_ = nullptr;
    object.children_.clear();
    // The children lost their parent without a local write, so cached poses must be made stale
    // here.
    TransformMoved();
    object.freed_ = true;
}

void World::Forget(Component& c) {
    for (auto& s : systems_) s->OnComponentDestroyed(c);
    // Nulled in place, so the indexes of other entries do not shift. The callers set
    // componentsDirty_ to have the gaps removed.
    for (auto* list : {&components_, &fixedUpdaters_, &updaters_, &lateUpdaters_})
        std::replace(list->begin(), list->end(), &c, static_cast<Component*>(nullptr));
    for (auto& entry : typeIndexes_) entry.second->Remove(c);
    std::erase(pendingStart_, &c);
}

// Shifts indexes, so it must not run while a pass is walking one of the lists.
void World::CompactComponents() {
    if (!componentsDirty_) return;
    for (auto* list : {&components_, &fixedUpdaters_, &updaters_, &lateUpdaters_})
        std::erase(*list, static_cast<Component*>(nullptr));
    componentsDirty_ = false;
}

// --- scenes ---

void World::RegisterScene(std::string name, SceneBuilder build) { scenes_[std::move(name)] = std::move(build); }

bool World::HasScene(std::string_view name) const { return scenes_.find(name) != scenes_.end(); }

bool World::LoadScene(std::string_view name) {
    if (!HasScene(name)) {
        Log::Error("cannot load scene '" + std::string(name) + "': no scene of that name");
        return false;
    }
    // Only noted here: the switch happens in CleanupStep, and a later request in the same frame
    // replaces this one.
    pendingScene_ = std::string(name);
    hasPendingScene_ = true;
    return true;
}

bool World::LoadSceneNow(std::string_view name) {
    if (!HasScene(name)) {
        Log::Error("cannot load scene '" + std::string(name) + "': no scene of that name");
        return false;
    }
    // Runs the whole switch before returning, so pointers to objects of the old scene are dead
    // afterwards unless their root was kept.
    SwitchScene(std::string(name));
    return true;
}

void World::SwitchScene(const std::string& name) {
    // A scene always starts at normal speed: leaving a frozen or sped-up game must not
    // leave the next scene frozen or racing.
    time_.SetTimeScale(1.0f);
    // Systems hear of the unload while the old objects still exist.
    for (auto& s : systems_) s->OnSceneUnloading(*this);
    for (auto& o : objects_)
        if (!o->parent_ && !o->dontDestroyOnLoad_) MarkForDestroy(*o);
    // The old scene is freed before the new one is built, so the two never mix.
    ProcessDestroys();
    CompactComponents();
    activeScene_ = name;
    // Marked before building, so timeSinceLevelLoad already counts from 0 in the new scene's
    // Awake.
    time_.MarkLevelLoad();
    {
        // The braces close the scope, and so wake the scene's active objects, before SceneLoaded
        // goes out. Their Start waits for the next RunPendingStarts.
        BuildScope scope(*this);
        scenes_.find(name)->second(*this);
    }
    events_.Emit<SceneLoaded>({}, {activeScene_});
}

// --- the loop ---

void World::RunPendingStarts() {
    // Start may create components; they are appended and started in this same pass.
    for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        if (!c || c->started_ || !c->isActiveAndEnabled() || c->gameObject().building_) continue;
        c->started_ = true;
        c->Start();
    }
    // Entries that are inactive leave the queue too; AwakeAndEnable queues them again when they
    // wake.
    std::erase_if(pendingStart_, [](Component* c) { return !c || c->started_ || !c->isActiveAndEnabled(); });
}

template <void (Component::*Step)(), unsigned char Bit> void World::RunComponents(std::vector<Component*>& list) {
    // Components attached during the pass wait for the next one. One that reaches the
    // default hook leaves the list for good: it was never overridden.
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        // Keeps updates from running before Start or while the component is disabled.
        if (!c || !c->started_ || !c->enabledCalled_) continue;
        (c->*Step)();
        if (c->inheritedSteps_ & Bit) {
            list[i] = nullptr;
            componentsDirty_ = true;
        }
    }
}

void World::BeginFrameStep() {
    routines_.BeginFrame(time_.frameCount());
    // Finished downloads complete here, so the routines waiting on them resume this frame.
    if (services_.http) services_.http->Pump();
    // Finished sign-ins answer here, before anything of this frame reads the state.
    if (services_.gameService) services_.gameService->Pump();
    for (auto& s : systems_) s->BeginFrame(*this);
}

void World::PhysicsSteps(int steps) {
    phase_ = Phase::Physics;
    for (int step = 0; step < steps; ++step) {
        // Run before each step, so what one step creates is started before the next. A short frame
        // may have 0 steps and skip all of this.
        RunPendingStarts();
        RunComponents<&Component::FixedUpdate, Component::kFixedUpdateStep>(fixedUpdaters_);
        for (auto& s : systems_) s->FixedStep(*this);
    }
}

void World::UpdateStep() {
    phase_ = Phase::Update;
    // Needed here as well, for frames without a physics step and for components made during the
    // last one.
    RunPendingStarts();
    RunComponents<&Component::Update, Component::kUpdateStep>(updaters_);
}

void World::RoutinesStep() {
    phase_ = Phase::Routines;
    // Routines resume after all Updates and before LateUpdate, which therefore sees what they
    // changed.
    routines_.ResumeFrame(time_.frameCount());
    for (auto& s : systems_) s->LateFrame(*this);
}

void World::LateUpdateStep() {
    phase_ = Phase::LateUpdate;
    RunComponents<&Component::LateUpdate, Component::kLateUpdateStep>(lateUpdaters_);
}

void World::RenderStep() {
    phase_ = Phase::Render;
    for (auto& s : systems_) s->Render(*this);
}

void World::EndOfFrameStep() {
    phase_ = Phase::EndOfFrame;
    routines_.ResumeEndOfFrame(time_.frameCount());
    for (auto& s : systems_) s->EndOfFrame(*this);
}

void World::CleanupStep() {
    phase_ = Phase::Cleanup;
    // What was destroyed during the frame stays in memory until here, unless LoadSceneNow flushed
    // the queue earlier.
    ProcessDestroys();
    if (hasPendingScene_) {
        // Cleared first, so a scene asked for while this one loads is kept for the next frame's
        // cleanup.
        hasPendingScene_ = false;
        SwitchScene(pendingScene_);
    }
    CompactComponents();
}

void World::Frame(float realSeconds) {
    // First of all, because the steps below read this frame's delta time and frame count.
    const int steps = time_.Advance(realSeconds);
    BeginFrameStep();
    PhysicsSteps(steps);
    UpdateStep();
    RoutinesStep();
    LateUpdateStep();
    RenderStep();
    EndOfFrameStep();
    CleanupStep();
    phase_ = Phase::Idle;
}

// Draws the current state again without advancing time or running any update.
void World::Redraw() {
    RenderStep();
    for (auto& s : systems_) s->Present(*this);
    phase_ = Phase::Idle;
}

void World::SetApplicationPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    for (auto& s : systems_) s->OnApplicationPause(*this, paused);
    // Components attached by a hook in this pass are not told of the change.
    const std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        // Disabled components are told too, as long as they have woken and their object is active.
        if (c && c->awoken_ && c->gameObject().activeInHierarchy()) c->OnApplicationPause(paused);
    }
}

} // namespace bulwark::engine
