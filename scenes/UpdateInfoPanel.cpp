#include "scenes/UpdateInfoPanel.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "scenes/AnimationManager.h"

namespace bulwark {

void UpdateInfoPanel::Start() {
    if (engine::PreferenceStore::Shared().GetInt(playerPrefUpdateString, 0) != 0) return;
    StartRoutine(WaitAndShowPanel());
}

engine::Routine UpdateInfoPanel::WaitAndShowPanel() {
    co_await engine::WaitForSeconds{initialWaitingTime};
    auto* panel = GetComponent<AnimationManager>();
    if (!panel) {
        engine::Log::Warning("UpdateInfoPanel on '" + gameObject().name() +
                             "': no AnimationManager to open; the notice stays unshown");
        co_return;
    }
    panel->OpenPanel();
    engine::PreferenceStore::Shared().SetInt(playerPrefUpdateString, 1);
}

} // namespace bulwark
