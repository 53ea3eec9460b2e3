// Fuzz target for the promotion feed reader: any bytes as a feed, then every address
// it yields resolved the way the views request it. Built by scripts/fuzz.sh.
#include "engine/services/HttpClient.h"
#include "promotion/CrossPromotionFeedReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace bulwark;

namespace {

void CheckAddress(const std::string& url) {
    for (const char* base : {"promotion/feed.xml", "https://cdn.example/feed.xml"}) {
        const engine::HttpTarget t = engine::ResolveHttpAddress(url, base);
        if (t.kind == engine::HttpTarget::Kind::Content &&
            (t.where.empty() || t.where.front() == '/' || t.where == ".." || t.where.rfind("../", 0) == 0))
            __builtin_trap();  // a feed must never reach outside the content folder
        if (t.kind == engine::HttpTarget::Kind::Invalid && t.error.empty()) __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CrossPromotionFeedReader::Reading r = CrossPromotionFeedReader::Read(text);
    if (!r.ok && r.error.empty()) __builtin_trap();
    for (const CrossPromotionXMLItem& e : r.entries) {
        CheckAddress(e.gameIcon);
        for (const std::string& u : e.portraitURLs) {
            if (u.empty()) __builtin_trap();  // empty children are skipped
            CheckAddress(u);
        }
        for (const std::string& u : e.landscapeURLs) {
            if (u.empty()) __builtin_trap();
            CheckAddress(u);
        }
    }
    return 0;
}
