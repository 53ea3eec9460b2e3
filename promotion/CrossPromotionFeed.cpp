/*
 * Picks the feed's address, reads the copy in the content folder as raw text, and tells whether an
 * entry is the running app by comparing package identifiers.
 */
#include "promotion/CrossPromotionFeed.h"

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/PlatformInfo.h"
#include "engine/RunConfig.h"
#include "engine/services/HttpClient.h"

#include <fstream>
#include <sstream>

namespace bulwark {

using engine::Log;

std::string CrossPromotionFeed::FeedURL(const engine::RunConfig& config) {
    return config.promotionFeed.empty() ? kDefaultFeedURL : config.promotionFeed;
}

std::optional<std::string> CrossPromotionFeed::ReadShipped(std::string_view contentPath) {
    const engine::HttpTarget target = engine::ResolveHttpAddress(contentPath, "");
    // Only an address that resolves to a content file is opened; anything else ends here, logged
    // with the resolver's reason if it gave one.
    if (target.kind != engine::HttpTarget::Kind::Content) {
        Log::Error("Cross promotion: the shipped feed '" + std::string(contentPath) + "' is not a content file" +
                   (target.error.empty() ? std::string() : ": " + target.error));
        return std::nullopt;
    }
    const auto path = engine::Paths::ContentDir() / target.where;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // Streaming a buffer that yields no characters sets failbit, so an empty file is reported as
    // unreadable too.
    if (!in || !(text << in.rdbuf())) {
        Log::Error("Cross promotion: cannot read the shipped feed " + path.string());
        return std::nullopt;
    }
    return text.str();
}

bool CrossPromotionFeed::IsRunningApp(const CrossPromotionXMLItem& entry) {
    return entry.appIdentifierForPlayStore == engine::PlatformInfo::PackageIdentifier();
}

} // namespace bulwark
