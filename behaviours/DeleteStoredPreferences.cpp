/*
 * Empties the world's whole preference store when the component awakes.
 */
#include "behaviours/DeleteStoredPreferences.h"

#include "engine/PreferenceStore.h"
#include "engine/World.h"

namespace bulwark {

void DeleteStoredPreferences::Awake() { world().prefs().DeleteAll(); }

} // namespace bulwark
