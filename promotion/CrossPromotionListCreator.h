#pragma once
// A scrolling list with one item per promoted app. The feed is loaded at start (through
// the World's PromotionCache, which reads it once); nothing is downloaded before
// AllowDownload. Then a check, at most once a second and only while the scroll position
// passes its test (always in the first frame after AllowDownload), goes through the
// feed's entries once the feed is in and starts up to loadCountAtATime downloads of
// entries not yet started or done. An entry is downloaded whole (icon, portrait and
// landscape screenshots) or not at all: the cache tries a failing one a few times, then
// the list leaves it out for good, as it does one past the cache's picture budget.
//
// The no-connection indicator shows while the feed itself could not be downloaded (the
// shipped copy is shown), never for a picture that failed. The running app's own entry
// is never downloaded; it and the entries left out do not count towards "all
// downloaded", so the loading indicator goes once the rest are in.
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Prefab.h"
#include "engine/Routine.h"
#include "promotion/CrossPromotionItemContent.h"
#include "promotion/CrossPromotionXMLItem.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace bulwark::engine {
class GameObject;
class ScrollView;
} // namespace bulwark::engine

namespace bulwark {

struct PromotionFeedReading;

class CrossPromotionListCreator : public engine::Component {
public:
    // Settings.
    engine::Ref<engine::ScrollView> myScrollRect;
    std::string xmlDownloadURL;
    std::string xmlRawFile;  // the shipped copy: a path inside the content folder
    engine::Prefab crossPromotionItemPrefab;
    engine::Ref<engine::GameObject> contentParent;
    engine::Ref<engine::GameObject> loadingSymbolObject;
    engine::Ref<engine::GameObject> noConnectionObject;
    int loadCountAtATime = 6;

    // Runtime.
    std::optional<std::string> xmlLoadedText;
    std::vector<CrossPromotionItemContent> gameContentItems;  // in order of completion

    void AllowDownload() { allowDownloadingContent = true; }
    void ParseXmlText();
    void CreateContentItem(const CrossPromotionItemContent& gameContentItem);
    void LoadXMLFromWeb();

    void Start() override;
    void Update() override;
    void OnDisable() override;

    bool allContentHasBeenDownloaded() const { return allContentHasBeenDownloaded_; }
    const std::vector<CrossPromotionXMLItem>& XMLItemsWithStartedDownload() const { return started_; }
    const std::vector<CrossPromotionXMLItem>& parsedXMLItems() const { return parsed_; }

private:
    engine::Routine LoadXMLFromWebEnum();
    engine::Routine GetSingleTexture(CrossPromotionXMLItem xmlItem, std::string base);
    void SetShown(const engine::Ref<engine::GameObject>& object, bool shown);

    std::vector<CrossPromotionXMLItem> started_;  // XMLItemsWithStartedDownload
    std::vector<CrossPromotionXMLItem> parsed_;   // parsedXMLItems
    std::unordered_set<std::string> taken_;       // keys of started, parsed and left-out entries
    std::size_t leftOut_ = 0;                     // given up or over the budget
    std::shared_ptr<const PromotionFeedReading> reading_;  // null until the feed is in
    bool readingErrorLogged_ = false;
    std::string xmlLoadedBase_;                   // what relative addresses of the text are relative to
    float loadCheckTimer = 2;
    bool triedLoadingContent = false;
    bool allowDownloadingContent = false;
    bool allContentHasBeenDownloaded_ = false;
};

} // namespace bulwark
