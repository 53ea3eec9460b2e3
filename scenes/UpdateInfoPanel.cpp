/*
 * Checks the stored key in Start and, if it is unset or 0, leaves the rest to a routine that
 * waits, opens the panel and records that it did.
 */
#include "scenes/UpdateInfoPanel.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "scenes/AnimationManager.h"

namespace bulwark {

void UpdateInfoPanel::Start() {
    if (world().prefs().GetInt(playerPrefUpdateString, 0) != 0) return;
    StartRoutine(WaitAndShowPanel());
}

engine::Routine UpdateInfoPanel::WaitAndShowPanel() {
    co_await engine::WaitForSeconds{initialWaitingTime};
    // An unset or destroyed object gives null and ends the wait, like an inactive one.
    co_await engine::WaitUntil{[this] {
        const engine::GameObject* first = waitWhileActive.Get();
        return !first || !first->activeInHierarchy();
    }};
    auto* panel = GetComponent<AnimationManager>();
    if (!panel) {
        engine::Log::Warning("UpdateInfoPanel on '" + gameObject().name() +
                             "': no AnimationManager to open; the notice stays unshown");
        co_return;
    }
    panel->OpenPanel();
    // Stored only after opening, so an interrupted wait leaves the notice due.
    world().prefs().SetInt(playerPrefUpdateString, 1);
}

} // namespace bulwark
