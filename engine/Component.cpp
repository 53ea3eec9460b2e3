/*
 * Forwards a component's calls to its GameObject and, through that, to the World, which owns the
 * clock, input and routine scheduler used here. Everything goes through owner_, which is still
 * null while a component is being constructed, so constructors must not call these methods.
 */
#include "engine/Component.h"

#include "engine/GameObject.h"
#include "engine/World.h"

namespace bulwark::engine {

Transform& Component::transform() const { return owner_->transform(); }
World& Component::world() const { return owner_->world(); }
const Time& Component::time() const { return owner_->world().time(); }
const Input& Component::input() const { return owner_->world().input(); }

void Component::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    // The flag changes before the World is told, so code it runs reads the new state.
    enabled_ = enabled;
    if (enabled) world().EnableComponent(*this);
    else world().DisableComponent(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && owner_->activeInHierarchy(); }

RoutineHandle Component::StartRoutine(Routine routine) {
    // The caller gets an empty handle and the routine is dropped, not kept for later activation.
    if (!owner_->activeInHierarchy() || IsMarkedForDestroy()) return {};  // like a sleeping object: nothing runs
    return world().routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) { world().routines().Stop(handle); }
void Component::StopAllRoutines() { world().routines().StopAll(this); }
bool Component::IsRoutineRunning(RoutineHandle handle) const { return world().routines().IsRunning(handle); }

} // namespace bulwark::engine
