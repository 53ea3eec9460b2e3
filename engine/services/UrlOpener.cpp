/*
 * Checks web addresses and folders before they are accepted, and builds file addresses from
 * directories. The recording opener passes each request through IsWebAddress or FolderAddress
 * first, so it adds accepted entries only; a refusal is logged and returns false.
 */
#include "engine/services/UrlOpener.h"

#include "engine/Log.h"

#include <cctype>
#include <system_error>

namespace bulwark::engine {

namespace {
// Lowers s alone, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}
} // namespace

bool IsWebAddress(std::string_view url) {
    std::string_view rest;
    if (StartsWithNoCase(url, "https://")) rest = url.substr(8);
    else if (StartsWithNoCase(url, "http://")) rest = url.substr(7);
    else return false;
    // A third slash right after the scheme leaves rest starting with '/', which means there is no
    // host.
    if (rest.empty() || rest.front() == '/' || rest.front() == ' ') return false;
    // Without the cast, UTF-8 bytes above 0x7F would be negative where char is signed and be
    // refused as control characters.
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

std::string PercentEncode(std::string_view text, std::string_view keep) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' ||
            keep.find(ch) != std::string_view::npos) {
            out.push_back(ch);
        } else {
            // A space is byte 0x20: the high four bits give '2' and the low four '0', so it
            // becomes %20.
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string FolderAddress(const std::filesystem::path& folder) {
    std::error_code ec;
    // With ec passed, a failed lookup gives false instead of throwing, and so ends as an empty
    // address.
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return {};
    const std::filesystem::path absolute = std::filesystem::weakly_canonical(folder, ec);
    if (ec) return {};
    // Keeping '/' preserves the path separators, while a '%' in a folder name becomes %25 and
    // cannot be taken for an escape.
    return "file://" + PercentEncode(absolute.string(), "/");
}

bool RecordingUrlOpener::Open(std::string_view url) {
    if (!IsWebAddress(url)) {
        Log::Error("refused to open an address that is not http or https: " + std::string(url));
        return false;
    }
    opened.emplace_back(url);
    Log::Info("open address (recorded, not opened): " + std::string(url));
    return true;
}

bool RecordingUrlOpener::OpenFolder(const std::filesystem::path& folder) {
    if (FolderAddress(folder).empty()) {
        Log::Error("refused to show a folder that does not exist: " + folder.string());
        return false;
    }
    folders.push_back(folder);
    Log::Info("show folder (recorded, not opened): " + folder.string());
    return true;
}

} // namespace bulwark::engine
