/*
 * Hands mail drafts to the xdg-email program and text to SDL's clipboard, logging the failures it
 * detects itself.
 */
#include "platform/XdgDesktopShare.h"

#include "engine/Log.h"
#include "platform/ProcessSpawner.h"

#include <SDL.h>

#include <string>

namespace bulwark::platform {

bool XdgDesktopShare::ComposeMail(std::string_view subject, std::string_view body,
                                  const std::filesystem::path& attachment) {
    if (attachment.empty())
        return ProcessSpawner::Spawn({"xdg-email", "--subject", std::string(subject), "--body", std::string(body)});
    std::error_code ec;
    // The error_code overload reports a missing or unreachable path as false instead of throwing.
    if (!std::filesystem::is_regular_file(attachment, ec)) {
        engine::Log::Error("e-mail: the picture to attach is missing: " + attachment.string());
        return false;
    }
    return ProcessSpawner::Spawn({"xdg-email", "--subject", std::string(subject), "--body", std::string(body),
                                  "--attach", attachment.string()});
}

bool XdgDesktopShare::CopyText(std::string_view text) {
    // A string_view need not end in a NUL, which SDL's C interface requires, hence the copy.
    if (SDL_SetClipboardText(std::string(text).c_str()) != 0) {
        engine::Log::Error(std::string("clipboard: ") + SDL_GetError());
        return false;
    }
    return true;
}

} // namespace bulwark::platform
