#include "promotion/CrossPromotionListCreator.h"

#include "common/ShuffleArray.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "promotion/CrossPromotionFeed.h"
#include "promotion/CrossPromotionItem.h"

#include <algorithm>
#include <cmath>

namespace bulwark {

using engine::Log;

namespace {

constexpr float kCheckInterval = 1.0f;   // seconds between two readings of the feed
constexpr float kScrollTestLength = 1.2f;

} // namespace

void CrossPromotionListCreator::Start() {
    gameContentItems.clear();
    started_.clear();
    parsed_.clear();
    LoadXMLFromWeb();
}

void CrossPromotionListCreator::OnDisable() {
    // Deactivation ends the download routines: entries they held are free to start again.
    started_.clear();
}

void CrossPromotionListCreator::LoadXMLFromWeb() { StartRoutine(LoadXMLFromWebEnum()); }

engine::Routine CrossPromotionListCreator::LoadXMLFromWebEnum() {
    auto download = std::make_shared<CrossPromotionFeed::Download>();
    const std::string url = xmlDownloadURL;
    co_await CrossPromotionFeed::DownloadFeed(world().services().http, url, download);
    const bool downloaded = CrossPromotionFeed::TakeDownload(*download, url, xmlLoadedText, xmlLoadedBase_);
    if (!downloaded) LoadXMLFromFile();
    SetShown(noConnectionObject, !downloaded);
}

void CrossPromotionListCreator::LoadXMLFromFile() {
    if (xmlRawFile.empty()) return;
    xmlLoadedText = CrossPromotionFeed::ReadShipped(xmlRawFile);
    xmlLoadedBase_ = xmlRawFile;
}

void CrossPromotionListCreator::Update() {
    loadCheckTimer -= world().time().deltaTime();
    const engine::ScrollView* scroll = myScrollRect.Get();
    const engine::Vec2 p = scroll ? scroll->normalizedPosition() : engine::Vec2{0, 0};
    const float length = std::sqrt(p.x * p.x + p.y * p.y);
    if ((length <= kScrollTestLength && loadCheckTimer <= 0) || !triedLoadingContent) ParseXmlText();
}

void CrossPromotionListCreator::ParseXmlText() {
    if (allContentHasBeenDownloaded_ || !allowDownloadingContent) return;
    triedLoadingContent = true;
    loadCheckTimer = kCheckInterval;

    const CrossPromotionFeed::Reading reading = CrossPromotionFeed::Read(xmlLoadedText.value_or(""));
    if (!reading.ok) {
        Log::Error("Cross Promotion List: " + reading.error);
        return;
    }
    std::vector<CrossPromotionXMLItem> list;
    for (const CrossPromotionXMLItem& entry : reading.entries)
        if (!entry.appIdentifierForPlayStore.empty() && !XMLItemInList(entry, list)) list.push_back(entry);
    Log::Info("Cross Promotion List parsed");
    ShuffleArray::ShuffleList(world().presentation(), list);
    if (list.empty()) return;

    const auto others = static_cast<std::size_t>(
        std::count_if(list.begin(), list.end(), [](const auto& e) { return !CrossPromotionFeed::IsRunningApp(e); }));
    if (others == gameContentItems.size()) {
        allContentHasBeenDownloaded_ = true;
        SetShown(loadingSymbolObject, false);
        return;
    }
    int startedNow = 0;
    for (const CrossPromotionXMLItem& entry : list) {
        if (startedNow >= loadCountAtATime) break;
        if (XMLItemInList(entry, started_) || XMLItemInList(entry, parsed_) || CrossPromotionFeed::IsRunningApp(entry))
            continue;
        started_.push_back(entry);
        ++startedNow;
        StartRoutine(GetSingleTexture(entry, xmlLoadedBase_));
    }
}

engine::Routine CrossPromotionListCreator::GetSingleTexture(CrossPromotionXMLItem xmlItem, std::string base) {
    auto images = std::make_shared<CrossPromotionFeed::Images>();
    co_await CrossPromotionFeed::DownloadImages(world().services().http, xmlItem, base, images);
    if (images->failed) {
        SetShown(noConnectionObject, true);
    } else {
        gameContentItems.push_back(CrossPromotionFeed::MakeContent(xmlItem, *images));
        CreateContentItem(gameContentItems.back());
        SetShown(noConnectionObject, false);
        parsed_.push_back(xmlItem);
    }
    RemoveXMLItem(xmlItem, started_);
}

void CrossPromotionListCreator::CreateContentItem(const CrossPromotionItemContent& content) {
    engine::GameObject* parent = contentParent.Get();
    if (!parent || !crossPromotionItemPrefab) {
        Log::Error("Cross Promotion List: no item template or content parent; '" + content.gameName + "' not shown");
        return;
    }
    engine::GameObject& clone = world().Instantiate(crossPromotionItemPrefab, {0, 0, 0}, parent);
    if (auto* item = clone.GetComponentInChildren<CrossPromotionItem>(true))
        item->SetContent(content.appIdentifierForPlayStore, content.appStoreID, content.gameName, content.gameIcon,
                         content.portraitScreenshots, content.landscapeScreenshots);
}

void CrossPromotionListCreator::SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* o = object.Get()) o->SetActive(shown);
}

} // namespace bulwark
