#pragma once
// A panel that shows one promoted app at a time and brings the next one every
// contentShowTimer seconds: each load step closes the panel, then reads the feed (when
// nothing is left to download or show), starts up to maxLoadAtATime downloads while
// fewer than maxAppCount apps are held, or schedules the next app a second later,
// which flies the panel in and opens it. Without a single other app in the feed the
// view deactivates its own object.
//
// A finished download leaves the download list before the load step it runs, and an
// app already held is not added again, so no app is shown twice in one rotation. The
// feed and the pictures come through the World's PromotionCache: shared with the other
// views, read once, a failing app tried a few times and then left out for good.
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "promotion/CrossPromotionItemContent.h"
#include "promotion/CrossPromotionXMLItem.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bulwark {

struct PromotionFeedReading;
class AnimationManager;
class CrossPromotionItem;
class MenuPanelFlyIn;

class CrossPromotionSingleCreator : public engine::Component {
public:
    // Settings.
    engine::Ref<AnimationManager> promotionPanelAnimationManager;
    engine::Ref<MenuPanelFlyIn> menuFlyIn;
    int movePosition = 4;  // Right
    float contentShowTimer = 16;
    std::string xmlDownloadURL;
    std::string xmlRawFile;  // the shipped copy: a path inside the content folder (required)
    engine::Ref<CrossPromotionItem> crossPromotionDisplayItem;
    int maxLoadAtATime = 1;
    int maxAppCount = 3;

    // Runtime.
    std::optional<std::string> xmlLoadedText;
    std::vector<CrossPromotionItemContent> gameContentItems;  // in order of completion
    std::vector<CrossPromotionXMLItem> allXMLItems;
    std::vector<CrossPromotionXMLItem> XMLItemsForDownload;

    void LoadAndShowAnotherApp();
    void ParseXmlText();
    void LoadXMLFromWeb();

    void Start() override;
    void Update() override;

    int currentContentIndex() const { return currentContentIndex_; }

private:
    engine::Routine LoadXMLFromWebEnum();
    engine::Routine GetSingleTexture(CrossPromotionXMLItem xmlItem, std::string base);
    engine::Routine ShowNextAppAfter(float seconds);
    void ShowNextApp();
    void ShowNextContent();
    void SetPanelSpeed(float speed);

    std::string xmlLoadedBase_;
    std::shared_ptr<const PromotionFeedReading> reading_;
    float currentShowTimer = 8;
    int currentContentIndex_ = -1;
};

} // namespace bulwark
