/*
 * Registers the object with the World once, when it starts.
 */
#include "behaviours/PersistAcrossScenes.h"

#include "engine/World.h"

namespace bulwark {

void PersistAcrossScenes::Start() { world().DontDestroyOnLoad(gameObject()); }

} // namespace bulwark
