/*
 * Checks each address or folder first and passes xdg-open only what got through, so false means
 * either a logged refusal or a failed start.
 */
#include "platform/DesktopUrlOpener.h"

#include "engine/Log.h"
#include "platform/ProcessSpawner.h"

#include <string>

namespace bulwark::platform {

bool DesktopUrlOpener::Open(std::string_view url) {
    if (!engine::IsWebAddress(url)) {
        engine::Log::Error("refused to open an address that is not http or https: " + std::string(url));
        return false;
    }
    // True means xdg-open was started, not that a page opened.
    return ProcessSpawner::Spawn({"xdg-open", std::string(url)});
}

bool DesktopUrlOpener::OpenFolder(const std::filesystem::path& folder) {
    const std::string address = engine::FolderAddress(folder);
    if (address.empty()) {
        engine::Log::Error("refused to show a folder that does not exist: " + folder.string());
        return false;
    }
    return ProcessSpawner::Spawn({"xdg-open", address});
}

} // namespace bulwark::platform
