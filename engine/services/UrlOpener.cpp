#include "engine/services/UrlOpener.h"

#include "engine/Log.h"

#include <cctype>

namespace bulwark::engine {

namespace {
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
    if (rest.empty() || rest.front() == '/') return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    return true;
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

} // namespace bulwark::engine
