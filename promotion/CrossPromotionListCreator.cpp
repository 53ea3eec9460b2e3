/*
 * Fills a scrolling list with promoted apps as their pictures arrive. Start sends for the feed,
 * whose routine leaves it in reading_; the checks made from Update find it there and start one
 * GetSingleTexture routine per chosen entry, which stores the finished content and creates its
 * widget. taken_ ties these steps together: a key goes in when a download starts and stays after
 * success or failure, so later checks pass over that entry.
 */
#include "promotion/CrossPromotionListCreator.h"

#include "common/ShuffleArray.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "promotion/CrossPromotionFeed.h"
#include "promotion/CrossPromotionItem.h"
#include "promotion/PromotionCache.h"

#include <algorithm>
#include <cmath>

namespace bulwark {

using engine::Log;

namespace {

constexpr float kCheckInterval = 1.0f;   // seconds between two readings of the feed
constexpr float kScrollTestLength = 1.2f;

// The line break keeps the two parts apart: without it "ab" with "c" and "a" with "bc" would give
// the same key.
std::string Key(const CrossPromotionXMLItem& e) { return e.appIdentifierForPlayStore + '\n' + e.appStoreID; }

} // namespace

void CrossPromotionListCreator::Start() {
    gameContentItems.clear();
    started_.clear();
    parsed_.clear();
    taken_.clear();
    leftOut_ = 0;
    reading_ = nullptr;
    LoadXMLFromWeb();
}

// started_ holds just the entries still on their way, since a routine removes its own at the end.
// Finished and left-out entries therefore keep their keys and are not fetched again.
void CrossPromotionListCreator::OnDisable() {
    // Deactivation ends the download routines: entries they held are free to start again.
    for (const CrossPromotionXMLItem& e : started_) taken_.erase(Key(e));
    started_.clear();
}

void CrossPromotionListCreator::LoadXMLFromWeb() { StartRoutine(LoadXMLFromWebEnum()); }

engine::Routine CrossPromotionListCreator::LoadXMLFromWebEnum() {
    auto feed = PromotionCache::In(world()).FeedFrom(xmlDownloadURL, xmlRawFile);
    co_await engine::WaitUntil{[p = feed.get()] { return p->done; }};
    xmlLoadedText = feed->text;
    xmlLoadedBase_ = feed->base;
    // From here on ParseXmlText gets past its null test, and a later check from Update picks the
    // feed up.
    reading_ = feed->reading;
    SetShown(noConnectionObject, !feed->downloaded);
}

void CrossPromotionListCreator::Update() {
    loadCheckTimer -= world().time().deltaTime();
    const engine::ScrollView* scroll = myScrollRect.Get();
    const engine::Vec2 p = scroll ? scroll->normalizedPosition() : engine::Vec2{0, 0};
    // Distance of the scroll position from (0, 0): at (0, 1) it is 1 and passes the limit of 1.2,
    // at (1, 1) it is about 1.41 and fails. Without a scroll view the position counts as (0, 0)
    // and passes.
    const float length = std::sqrt(p.x * p.x + p.y * p.y);
    // ParseXmlText sets triedLoadingContent only after its permission test, so until downloads are
    // allowed it is called in every frame, whatever the timer and the position say.
    if ((length <= kScrollTestLength && loadCheckTimer <= 0) || !triedLoadingContent) ParseXmlText();
}

void CrossPromotionListCreator::ParseXmlText() {
    if (allContentHasBeenDownloaded_ || !allowDownloadingContent) return;
    triedLoadingContent = true;
    loadCheckTimer = kCheckInterval;
    if (!reading_) return;  // still on its way: only a finished feed is read

    // A reading that ended with an error may still hold the entries before the fault, and those
    // are used. The flag keeps the message to one, although this code runs again at each check.
    if (!reading_->ok) {
        if (!readingErrorLogged_) Log::RunNotice(engine::LogLevel::Error, "Cross Promotion List: " + reading_->error);
        readingErrorLogged_ = true;
        if (reading_->entries.empty()) return;
    }
    std::vector<CrossPromotionXMLItem> list = reading_->entries;  // unique, each with an identifier
    ShuffleArray::ShuffleList(world().presentation(), list);
    if (list.empty()) return;

    const auto others = static_cast<std::size_t>(
        std::count_if(list.begin(), list.end(), [](const auto& e) { return !CrossPromotionFeed::IsRunningApp(e); }));
    // Complete when each other app is finished or left out: 10 entries with the running app among
    // them give 9, reached for example by 7 finished and 2 left out. Downloads still running are
    // in neither number, so they hold this back.
    if (others == gameContentItems.size() + leftOut_) {
        allContentHasBeenDownloaded_ = true;
        SetShown(loadingSymbolObject, false);
        return;
    }
    int startedNow = 0;
    for (const CrossPromotionXMLItem& entry : list) {
        // The limit is per check: downloads still running from earlier checks do not count against
        // it.
        if (startedNow >= loadCountAtATime) break;
        // insert returns false for a key already present, so looking it up and claiming it are one
        // step.
        if (CrossPromotionFeed::IsRunningApp(entry) || !taken_.insert(Key(entry)).second) continue;
        started_.push_back(entry);
        ++startedNow;
        StartRoutine(GetSingleTexture(entry, xmlLoadedBase_));
    }
}

// Takes copies, because the routine lives on after the caller's shuffled list is gone.
engine::Routine CrossPromotionListCreator::GetSingleTexture(CrossPromotionXMLItem xmlItem, std::string base) {
    auto pictures = PromotionCache::In(world()).PicturesOf(xmlItem, base);
    co_await engine::WaitUntil{[p = pictures.get()] { return p->done; }};
    if (pictures->failed) {
        ++leftOut_;  // the cache tried it; it stays taken
    } else {
        gameContentItems.push_back(PromotionCache::MakeContent(xmlItem, *pictures));
        CreateContentItem(gameContentItems.back());
        parsed_.push_back(xmlItem);
    }
    RemoveXMLItem(xmlItem, started_);
}

void CrossPromotionListCreator::CreateContentItem(const CrossPromotionItemContent& content) {
    engine::GameObject* parent = contentParent.Get();
    // The entry counts as finished even when no widget can be made, as GetSingleTexture stored it
    // before this call.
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
