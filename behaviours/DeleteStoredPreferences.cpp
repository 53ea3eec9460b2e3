#include "behaviours/DeleteStoredPreferences.h"

#include "engine/PreferenceStore.h"

namespace bulwark {

void DeleteStoredPreferences::Awake() { engine::PreferenceStore::Shared().DeleteAll(); }

} // namespace bulwark
