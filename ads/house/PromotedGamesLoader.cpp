#include "ads/house/PromotedGamesLoader.h"

#include "ads/house/PromotedGames.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "promotion/CrossPromotionFeed.h"
#include "services/StoreAddress.h"

#include <string>

namespace bulwark {

void PromotedGamesLoader::Start() {
    if (!inventory) return;
    if (!world().services().http) {
        engine::Log::Info("house ads: no HTTP client, no games to promote");
        return;
    }
    StartRoutine(LoadGames());
}

engine::Routine PromotedGamesLoader::LoadGames() {
    auto http = world().services().http;
    auto feed = std::make_shared<CrossPromotionFeed::Text>();
    co_await CrossPromotionFeed::Load(http, CrossPromotionFeed::FeedURL(), CrossPromotionFeed::kShippedFeed, feed);
    const CrossPromotionFeed::Reading reading = CrossPromotionFeed::Read(feed->text.value_or(""));
    for (const CrossPromotionXMLItem& entry : reading.entries) {
        if (CrossPromotionFeed::IsRunningApp(entry)) continue;
        auto pictures = std::make_shared<CrossPromotionFeed::Images>();
        co_await CrossPromotionFeed::DownloadImages(http, entry, feed->base, pictures);
        if (pictures->failed || pictures->portrait.empty()) continue;  // an ad with a hole in it is no ad
        inventory->Add({entry.gameName, StorePageForAppIdentifier(entry.appIdentifierForPlayStore), pictures->icon,
                        pictures->portrait});
    }
    engine::Log::Info("house ads: " + std::to_string(inventory->Games().size()) + " games to promote");
}

} // namespace bulwark
