#include "services/InGameShareSheet.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "services/SharePanel.h"

namespace bulwark {

void InGameShareSheet::Share(const engine::ShareRequest& request) {
    engine::Log::Info("share: " + request.file.string() + " \"" + request.subject + "\"");
    engine::World* world = engine::World::Current();
    SharePanel* panel = world ? world->FindObjectOfType<SharePanel>() : nullptr;
    if (!panel) {
        engine::Log::Warning("share: this scene has no share panel");
        return;
    }
    panel->Show(request);
}

} // namespace bulwark
