/*
 * Writes a share request to the log, then passes it unchanged to the scene's panel when there is
 * one.
 */
#include "services/InGameShareSheet.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "services/SharePanel.h"

#include <string>

namespace bulwark {

void InGameShareSheet::Share(const engine::ShareRequest& request) {
    std::string text = request.text;
    // A line break would split the log entry; the panel still gets the original text.
    for (char& c : text)
        if (c == '\n') c = ' ';
    engine::Log::Info("share: " + request.file.string() + " \"" + request.subject + "\" " + text);
    SharePanel* panel = world_.FindObjectOfType<SharePanel>();
    if (!panel) {
        engine::Log::Warning("share: this scene has no share panel");
        return;
    }
    panel->Show(request);
}

} // namespace bulwark
