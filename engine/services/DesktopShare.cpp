/*
 * Keeps mails and copied texts in memory, logs each request and reports success without handing
 * anything on.
 */
#include "engine/services/DesktopShare.h"

#include "engine/Log.h"

namespace bulwark::engine {

bool RecordingDesktopShare::ComposeMail(std::string_view subject, std::string_view body,
                                        const std::filesystem::path& attachment) {
    mails.push_back({std::string(subject), std::string(body), attachment});
    Log::Info("e-mail (recorded, not sent): " + std::string(subject) + ", " + attachment.string());
    return true;
}

bool RecordingDesktopShare::CopyText(std::string_view text) {
    copied.emplace_back(text);
    // Logs the size alone; the text itself can be read from `copied`.
    Log::Info("clipboard (recorded): " + std::to_string(text.size()) + " bytes");
    return true;
}

} // namespace bulwark::engine
