#pragma once
// A scrolling list with one item per promoted app. The feed is loaded at start;
// nothing is downloaded before AllowDownload. Then a check, at most once a second and
// only while the scroll position passes its test (always in the first frame after
// AllowDownload), reads the feed anew and starts up to loadCountAtATime downloads of
// entries not yet started or done. An entry is downloaded whole (icon, portrait and
// landscape screenshots, one after another) or not at all: a failed one shows the
// no-connection indicator and is started again by a later check.
//
// The running app's own entry is never downloaded, and it does not count towards
// "all downloaded", so a feed that lists this game still lets the loading indicator go.
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Prefab.h"
#include "engine/Routine.h"
#include "promotion/CrossPromotionItemContent.h"
#include "promotion/CrossPromotionXMLItem.h"

#include <optional>
#include <string>
#include <vector>

namespace bulwark::engine {
class GameObject;
class ScrollView;
} // namespace bulwark::engine

namespace bulwark {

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
    void LoadXMLFromFile();
    engine::Routine GetSingleTexture(CrossPromotionXMLItem xmlItem, std::string base);
    void SetShown(const engine::Ref<engine::GameObject>& object, bool shown);

    std::vector<CrossPromotionXMLItem> started_;  // XMLItemsWithStartedDownload
    std::vector<CrossPromotionXMLItem> parsed_;   // parsedXMLItems
    std::string xmlLoadedBase_;                   // what relative addresses of the text are relative to
    float loadCheckTimer = 2;
    bool triedLoadingContent = false;
    bool allowDownloadingContent = false;
    bool allContentHasBeenDownloaded_ = false;
};

} // namespace bulwark
