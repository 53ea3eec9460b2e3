#pragma once
// The promotion feed: where it is and how it is read. The downloads go through the
// World's PromotionCache (promotion/PromotionCache.h), which every view that shows
// promoted games shares (the list, the single card, the house ads). Relative picture
// addresses in the shipped feed are read from the content folder, so all of it works
// offline as it does online.
#include "promotion/CrossPromotionFeedReader.h"
#include "promotion/CrossPromotionXMLItem.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bulwark {

namespace engine {
struct RunConfig;
}

class CrossPromotionFeed {
public:
    // The copy that ships with the game, inside the content folder.
    static constexpr const char* kShippedFeed = "promotion/feed.xml";
    // No such host exists: without --promo-feed the shipped copy is what players see.
    static constexpr const char* kDefaultFeedURL = "https://promotion.bulwark.invalid/feed.xml";
    // The run's address (--promo-feed), else kDefaultFeedURL.
    static std::string FeedURL(const engine::RunConfig& config);

    using Reading = CrossPromotionFeedReader::Reading;
    static Reading Read(std::string_view text) { return CrossPromotionFeedReader::Read(text); }

    // The text of a file of the content folder (nullopt, logged, when it cannot be read).
    static std::optional<std::string> ReadShipped(std::string_view contentPath);

    // The entry names the game that is running (its store identifier, exactly).
    static bool IsRunningApp(const CrossPromotionXMLItem& entry);
};

} // namespace bulwark
