/*
 * Fills the shared inventory from a coroutine: it waits for the promotion feed, then takes the
 * entries one at a time, waiting for each one's pictures before adding the game. Ads can therefore
 * begin with the first finished game while later ones still load.
 */
#include "ads/house/PromotedGamesLoader.h"

#include "ads/house/PromotedGames.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "promotion/CrossPromotionFeed.h"
#include "promotion/PromotionCache.h"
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
    PromotionCache& cache = PromotionCache::In(world());
    auto feed = cache.FeedFrom(CrossPromotionFeed::FeedURL(world().config()), CrossPromotionFeed::kShippedFeed);
    co_await engine::WaitUntil{[p = feed.get()] { return p->done; }};
    for (const CrossPromotionXMLItem& entry : feed->reading->entries) {
        if (CrossPromotionFeed::IsRunningApp(entry)) continue;
        auto pictures = cache.PicturesOf(entry, feed->base);
        // The raw pointer in the condition stays valid because the local `pictures` lives in the
        // coroutine's frame across the wait.
        co_await engine::WaitUntil{[p = pictures.get()] { return p->done; }};
        if (pictures->failed || pictures->portrait.empty()) continue;  // an ad with a hole in it is no ad
        inventory->Add({entry.gameName, StorePageForAppIdentifier(entry.appIdentifierForPlayStore), pictures->icon,
                        pictures->portrait});
    }
    engine::Log::Info("house ads: " + std::to_string(inventory->Games().size()) + " games to promote");
}

} // namespace bulwark
