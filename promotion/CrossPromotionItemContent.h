#pragma once
// One promoted app with its downloaded pictures, handed to a CrossPromotionItem. The
// pictures are shared: every widget showing one holds the same Image, freed with the
// last holder (the view that downloaded it, and the items it gave it to).
#include <memory>
#include <string>
#include <vector>

namespace bulwark {

namespace engine {
class Image;
}

using PromotionTexture = std::shared_ptr<const engine::Image>;

struct CrossPromotionItemContent {
    CrossPromotionItemContent() = default;
    CrossPromotionItemContent(std::string appIdentifierForPlayStore, std::string appStoreID, std::string gameName,
                              PromotionTexture gameIcon, std::vector<PromotionTexture> portraitScreenshots,
                              std::vector<PromotionTexture> landscapeScreenshots)
        : appIdentifierForPlayStore(std::move(appIdentifierForPlayStore)), appStoreID(std::move(appStoreID)),
          gameName(std::move(gameName)), gameIcon(std::move(gameIcon)),
          portraitScreenshots(std::move(portraitScreenshots)), landscapeScreenshots(std::move(landscapeScreenshots)) {}

    std::string appIdentifierForPlayStore;
    std::string appStoreID;
    std::string gameName;
    PromotionTexture gameIcon;
    std::vector<PromotionTexture> portraitScreenshots;   // feed order
    std::vector<PromotionTexture> landscapeScreenshots;  // feed order
};

} // namespace bulwark
