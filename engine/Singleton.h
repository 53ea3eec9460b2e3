#pragma once
// The two singleton habits of the game's components.
//
// Persistent: the first copy wins, survives scene loads; a later copy destroys its own
// object (or only itself when destroyObject is false). Returns whether `self` won.
// Scene: the newest copy simply takes the slot; it dies with its scene.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/World.h"

namespace bulwark::engine {

template <class T>
bool ClaimPersistentInstance(Ref<T>& instance, T& self, bool destroyObject = true) {
    if (instance.Live() && instance.Get() != &self) {
        if (destroyObject) self.world().Destroy(self.gameObject());
        else self.world().Destroy(static_cast<Component&>(self));
        return false;
    }
    instance = Ref<T>(&self);
    self.world().DontDestroyOnLoad(self.gameObject());
    return true;
}

} // namespace bulwark::engine
