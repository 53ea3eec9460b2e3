/*
 * Rotates promoted apps through one panel. LoadAndShowAnotherApp is the step to which the timer,
 * the arrival of the feed and each successful download return: it closes the panel, then reads the
 * feed, schedules the next held app or starts more downloads. An entry leaves XMLItemsForDownload
 * when its download ends, and its content joins gameContentItems if that succeeded. allXMLItems
 * keeps the apps that can still be shown and shrinks when one fails.
 */
#include "promotion/CrossPromotionSingleCreator.h"

#include "common/ShuffleArray.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/anim/Animator.h"
#include "promotion/CrossPromotionFeed.h"
#include "promotion/CrossPromotionItem.h"
#include "promotion/PromotionCache.h"
#include "scenes/AnimationManager.h"
#include "scenes/MenuPanelFlyIn.h"

#include <algorithm>

namespace bulwark {

using engine::Log;

namespace {

constexpr float kClosingSpeed = 0.3f;  // the panel's animation while it closes
constexpr float kOpeningSpeed = 0.1f;  // ... and while it opens
constexpr float kShowDelay = 1.0f;     // from a load step to the next app
constexpr float kOpenDelay = 1.5f;     // from flying in to opening

} // namespace

void CrossPromotionSingleCreator::Start() {
    currentShowTimer = contentShowTimer;
    gameContentItems.clear();
    XMLItemsForDownload.clear();
    allXMLItems.clear();
    LoadXMLFromWeb();
}

void CrossPromotionSingleCreator::Update() {
    currentShowTimer -= world().time().deltaTime();
    // This timer runs on its own: steps started by the feed or by a finished download do not reset
    // it.
    if (currentShowTimer <= 0) {
        currentShowTimer = contentShowTimer;
        LoadAndShowAnotherApp();
    }
}

void CrossPromotionSingleCreator::LoadXMLFromWeb() { StartRoutine(LoadXMLFromWebEnum()); }

engine::Routine CrossPromotionSingleCreator::LoadXMLFromWebEnum() {
    if (xmlRawFile.empty()) Log::Error("Cross promotion: the single view has no shipped feed");
    auto feed = PromotionCache::In(world()).FeedFrom(xmlDownloadURL, xmlRawFile);
    co_await engine::WaitUntil{[p = feed.get()] { return p->done; }};
    xmlLoadedText = feed->text;
    xmlLoadedBase_ = feed->base;
    reading_ = feed->reading;
    // A step run by the timer before this point ends at the null test in ParseXmlText, so the
    // first step after the feed's arrival is made here without waiting for the timer.
    LoadAndShowAnotherApp();
}

// The speed stays until the next call, so closing and opening each set their own first. Without a
// manager or an animator nothing happens.
void CrossPromotionSingleCreator::SetPanelSpeed(float speed) {
    if (AnimationManager* manager = promotionPanelAnimationManager.Get())
        if (auto* animator = manager->gameObject().GetComponent<engine::Animator>()) animator->speed = speed;
}

void CrossPromotionSingleCreator::LoadAndShowAnotherApp() {
    SetPanelSpeed(kClosingSpeed);
    if (AnimationManager* manager = promotionPanelAnimationManager.Get()) manager->ClosePanel();

    // Also true again once all apps have failed and left both lists; the entries are then taken
    // from reading_ anew.
    if (XMLItemsForDownload.empty() && gameContentItems.empty()) {
        Log::Info("single cross prom. first run through");
        ParseXmlText();
        return;
    }
    // Enough are held when no other app is left to fetch or the limit is reached: with a limit of
    // 3, a feed of 2 apps ends at the first test and one of 8 at the second. The signed casts make
    // a negative maxAppCount count as reached instead of turning into a huge number.
    if (gameContentItems.size() == allXMLItems.size() ||
        static_cast<long>(gameContentItems.size()) >= static_cast<long>(maxAppCount)) {
        StartRoutine(ShowNextAppAfter(kShowDelay));
        return;
    }
    // The downloads are taken from the front, so shuffling first makes the choice random.
    ShuffleArray::ShuffleList(world().presentation(), XMLItemsForDownload);
    for (int i = 0; i < static_cast<int>(XMLItemsForDownload.size()) && i < maxLoadAtATime; ++i)
        StartRoutine(GetSingleTexture(XMLItemsForDownload[static_cast<std::size_t>(i)], xmlLoadedBase_));
}

void CrossPromotionSingleCreator::ParseXmlText() {
    if (!reading_) return;  // the feed is not in yet
    // At most a hundred entries, each app once: the lists stay small.
    for (const CrossPromotionXMLItem& entry : reading_->entries) {
        if (CrossPromotionFeed::IsRunningApp(entry)) continue;
        if (!XMLItemInList(entry, allXMLItems)) allXMLItems.push_back(entry);
        if (!XMLItemInList(entry, XMLItemsForDownload)) XMLItemsForDownload.push_back(entry);
    }
    // Entries before the fault are already in the lists, so the next timed step downloads them
    // although this one stops here.
    if (!reading_->ok) {
        Log::RunNotice(engine::LogLevel::Error, "Cross promotion: " + reading_->error);
        return;
    }
    ShuffleArray::ShuffleList(world().presentation(), allXMLItems);
    if (allXMLItems.empty()) {
        gameObject().SetActive(false);
        return;
    }
    // Both lists were filled from the same entries, so there is something to download now and this
    // second step does not come back to ParseXmlText.
    LoadAndShowAnotherApp();
}

engine::Routine CrossPromotionSingleCreator::GetSingleTexture(CrossPromotionXMLItem xmlItem, std::string base) {
    auto images = PromotionCache::In(world()).PicturesOf(xmlItem, base);
    co_await engine::WaitUntil{[p = images.get()] { return p->done; }};
    // An entry stays in the download list until its pictures are in, so two steps can start a
    // routine for the same app. The one that finishes later finds it held and adds nothing.
    const bool held = std::any_of(gameContentItems.begin(), gameContentItems.end(), [&](const auto& c) {
        return c.appIdentifierForPlayStore == xmlItem.appIdentifierForPlayStore && c.appStoreID == xmlItem.appStoreID;
    });
    if (!images->failed && !held) gameContentItems.push_back(PromotionCache::MakeContent(xmlItem, *images));
    // Out of the download list before the load step, which would otherwise fetch it again.
    RemoveXMLItem(xmlItem, XMLItemsForDownload);
    // Shrinking allXMLItems lets the size test of the load step still come true without this app.
    // A failure runs no step of its own; the timer brings the next one.
    if (images->failed) RemoveXMLItem(xmlItem, allXMLItems);
    else LoadAndShowAnotherApp();
}

engine::Routine CrossPromotionSingleCreator::ShowNextAppAfter(float seconds) {
    co_await engine::WaitForSeconds{seconds};
    ShowNextApp();
}

void CrossPromotionSingleCreator::ShowNextApp() {
    if (MenuPanelFlyIn* fly = menuFlyIn.Get()) fly->MoveIn(movePosition);
    SetPanelSpeed(kOpeningSpeed);
    // The opening is only scheduled here, with a delay of 1.5 s, and the content is replaced right
    // after.
    if (AnimationManager* manager = promotionPanelAnimationManager.Get()) manager->WaitAndOpen(kOpenDelay);
    ShowNextContent();
}

void CrossPromotionSingleCreator::ShowNextContent() {
    if (gameContentItems.empty()) return;
    // From -1 the first call gives 0, and with three apps the index runs 0, 1, 2, 0. Apps that
    // finish later are appended, so they join the rotation without shifting it.
    if (++currentContentIndex_ >= static_cast<int>(gameContentItems.size())) currentContentIndex_ = 0;
    if (CrossPromotionItem* item = crossPromotionDisplayItem.Get()) {
        item->SetContent(gameContentItems[static_cast<std::size_t>(currentContentIndex_)]);
        // SetContent only stores the screenshots; without this call the frames would keep the
        // previous app's pictures until the item's next switch.
        item->ShowNextScreenshots();
    }
}

} // namespace bulwark
