#pragma once
// Sharing on a Linux desktop: xdg-email with the subject, body and attachment as
// separate arguments (ProcessSpawner, never a shell) and SDL's clipboard. Windowed
// runs only. Main thread only.
#include "engine/services/DesktopShare.h"

namespace bulwark::platform {

class XdgDesktopShare final : public engine::DesktopShare {
public:
    bool ComposeMail(std::string_view subject, std::string_view body, const std::filesystem::path& attachment) override;
    bool CopyText(std::string_view text) override;
};

} // namespace bulwark::platform
