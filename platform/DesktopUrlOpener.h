#pragma once
// Opens web addresses in the desktop's browser through xdg-open, started with an
// argument vector (ProcessSpawner): http and https only, never waits. Windowed runs
// only; headless runs keep the recording opener. Main thread only.
#include "engine/services/UrlOpener.h"

namespace bulwark::platform {

class DesktopUrlOpener final : public engine::UrlOpener {
public:
    bool Open(std::string_view url) override;
    bool OpenFolder(const std::filesystem::path& folder) override;
};

} // namespace bulwark::platform
