/*
 * Runs the cross-fade of one app's screenshots and reports views, taps and returns as events.
 * Update counts down to the next switch and writes the opacity of the front frames. At a switch
 * SwitchFade turns the fade round and Place loads the next pictures into the set that the parity
 * of fadeCount_ selects. SetContent may replace the app at any moment without restarting this
 * cycle.
 */
#include "promotion/CrossPromotionItem.h"

#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/services/Analytics.h"
#include "engine/services/UrlOpener.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UIText.h"
#include "services/StoreAddress.h"

#include <algorithm>

namespace bulwark {

namespace {

constexpr float kFirstSwitchSpread = 1.5f;  // seconds added at random to the first wait
constexpr float kSwitchInterval = 2.5f;
constexpr float kFadeRate = 1.3f;  // a fade takes 1/1.3 s

} // namespace

void CrossPromotionItem::Start() {
    nextFadeTimer_ += world().presentation().Range(0.0f, kFirstSwitchSpread);
    if (engine::Button* button = crossPromotionButton.Get()) {
        // The handler resolves the Ref at each click, so a click does nothing once the item can no
        // longer be reached through it.
        engine::Ref<CrossPromotionItem> self(this);
        button->onClick.Add([self] {
            if (CrossPromotionItem* item = self.Get()) item->OpenStoreLink();
        });
    }
    // The count is still 0, which is even, so the first pictures go to the front frames. These are
    // opaque, since fadeT_ starts at 1 with the direction set to fading in.
    NextPortraitScreenshots();
    NextLandscapeScreenshots();
}

void CrossPromotionItem::Update() {
    const float dt = world().time().deltaTime();
    nextFadeTimer_ -= dt;
    if (nextFadeTimer_ < 0) SwitchFade();
    fadeT_ += dt * kFadeRate;
    // fadeT_ keeps growing between switches, and the clamp holds the front at its end value. Half
    // a second into a fade-out t is 0.65 and the front's alpha 0.35. Only the front changes; the
    // frames behind keep their colour.
    const float t = std::clamp(fadeT_, 0.0f, 1.0f);
    const engine::Color white{1, 1, 1, isFadingIn_ ? t : 1 - t};
    for (auto& frame : screenshotLandscape_Image)
        if (engine::RawImage* f = frame.Get()) f->color = white;
    for (auto& frame : screenshotPortrait_Image)
        if (engine::RawImage* f = frame.Get()) f->color = white;
}

// Count and direction must change together: an odd count goes with a front that fades out. At the
// first switch the frames behind get the next pictures and the front fades away from them. At the
// second the front, by then at alpha 0, gets its pictures and fades in. The 2.5 s interval leaves
// room for this, as a fade takes about 0.77 s.
void CrossPromotionItem::SwitchFade() {
    nextFadeTimer_ = kSwitchInterval;
    fadeT_ = 0;
    ++fadeCount_;
    isFadingIn_ = !isFadingIn_;
    NextPortraitScreenshots();
    NextLandscapeScreenshots();
}

// Leaves count and fade alone, so the pictures go into the same set as at the last placement,
// while the indices move on by another group.
void CrossPromotionItem::ShowNextScreenshots() {
    NextPortraitScreenshots();
    NextLandscapeScreenshots();
}

void CrossPromotionItem::NextPortraitScreenshots() {
    Place(screenshotsPortrait, screenshotPortrait_Image, screenshotPortrait_ImageBehind, currentPortraitIndex_);
}

void CrossPromotionItem::NextLandscapeScreenshots() {
    Place(screenshotsLandscape, screenshotLandscape_Image, screenshotLandscape_ImageBehind, currentLandscapeIndex_);
}

void CrossPromotionItem::Place(const std::vector<PromotionTexture>& shots,
                               std::vector<engine::Ref<engine::RawImage>>& front,
                               std::vector<engine::Ref<engine::RawImage>>& behind, int& index) {
    // Without pictures of this orientation both sets are disabled; a later placement with pictures
    // enables each frame it fills.
    if (shots.empty()) {
        for (auto& f : front)
            if (f.Get()) f->SetEnabled(false);
        for (auto& f : behind)
            if (f.Get()) f->SetEnabled(false);
        return;
    }
    const int count = static_cast<int>(shots.size());
    for (std::size_t i = 0; i < front.size(); ++i) {
        // Steps before the target is tested, so a position without a frame still uses up a
        // picture. From -1, with 5 pictures and 2 front frames, the placements take 0 and 1, then
        // 2 and 3, then 4 and 0.
        if (++index >= count) index = 0;
        // A scene with fewer frames behind than in front has no place for this one.
        engine::RawImage* target = fadeCount_ % 2 == 1 ? (i < behind.size() ? behind[i].Get() : nullptr)
                                                       : front[i].Get();
        if (!target) continue;
        target->SetEnabled(true);
        target->SetTexture(shots[static_cast<std::size_t>(index)]);
    }
}

void CrossPromotionItem::SetContent(const CrossPromotionItemContent& c) {
    SetContent(c.appIdentifierForPlayStore, c.appStoreID, c.gameName, c.gameIcon, c.portraitScreenshots,
               c.landscapeScreenshots);
}

void CrossPromotionItem::SetContent(std::string appIdentifier, std::string storeID, std::string name,
                                    PromotionTexture iconTexture, std::vector<PromotionTexture> portraitScreenshots,
                                    std::vector<PromotionTexture> landscapeScreenshots) {
    appIdentifierForPlayStore = std::move(appIdentifier);
    appStoreID = std::move(storeID);
    gameName = std::move(name);
    if (engine::UIText* label = gameNameTextMesh.Get()) label->SetText(gameName);
    icon = std::move(iconTexture);
    if (engine::RawImage* image = icon_Image.Get()) image->SetTexture(icon);
    // The frames change only at the next placement: in Start, at a switch or through
    // ShowNextScreenshots. The indices are not reset; one past the end of a shorter array wraps to
    // 0 in Place.
    screenshotsPortrait = std::move(portraitScreenshots);
    screenshotsLandscape = std::move(landscapeScreenshots);
    storeLinkOpened_ = false;
    // Comes after the fields are written, because SendEvent reads gameName for the title.
    SendEvent("CrossPromotionShown");
}

void CrossPromotionItem::OpenStoreLink() {
    // The identifier is percent-encoded into the address: a feed cannot make it anything
    // but a page of the store.
    world().services().urlOpener->Open(StorePageForAppIdentifier(appIdentifierForPlayStore));
    storeLinkOpened_ = true;
    SendEvent("CrossPromotionStoreLinkOpened");
}

void CrossPromotionItem::OnApplicationPause(bool paused) {
    // The pause itself leaves the flag set, so that the resume after it still finds it.
    if (paused || !storeLinkOpened_) return;
    storeLinkOpened_ = false;
    SendEvent("CrossPromotionReenteredAfterStore");
}

void CrossPromotionItem::SendEvent(const char* name) {
    world().services().analytics->LogEvent(
        name, {{"GameTitle", gameName}, {"MassAppPromotion", isPartOfMassAppPromotion}});
}

} // namespace bulwark
