/*
 * Draws house ads and drives them frame by frame. Callers queue delayed work or start an ad;
 * Update then runs the work that is due and counts down the ad on screen. The full-screen ad and
 * the slideshow share one slot, panel_ with shownGame_, so neither starts while the other is live,
 * and both end through ClosePanel. Whether onVideoEnd_ is set tells Update which of the two it is
 * driving. Banners sit apart on their own canvas and are found by id.
 */
#include "ads/house/HouseAdsOverlay.h"

#include "ads/house/PromotedGames.h"
#include "common/WidgetKit.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/services/UrlOpener.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace bulwark {

using engine::Color;
using engine::GameObject;
using engine::PelmorAdPosition;
using engine::Ref;
using engine::Vec2;

namespace {

constexpr Color kBackdrop{0.03f, 0.04f, 0.08f, 0.97f};
constexpr Color kCard{0.95f, 0.96f, 0.98f, 1.0f};
constexpr Color kInk{0.08f, 0.09f, 0.14f, 1.0f};
constexpr Color kLight{0.95f, 0.96f, 0.98f, 1.0f};
constexpr Color kAction{0.16f, 0.55f, 0.95f, 1.0f};
constexpr Color kMuted{0.45f, 0.48f, 0.56f, 1.0f};

// Refuses a missing game, an empty screenshot list and a null or empty screenshot, so the
// slideshow never comes to a blank slide. The icon is not looked at.
bool HasEveryPicture(const PromotedGame* game) {
    if (!game || game->screenshots.empty()) return false;
    return std::all_of(game->screenshots.begin(), game->screenshots.end(),
                       [](const auto& image) { return image && !image->Empty(); });
}

} // namespace

HouseAdsOverlay& HouseAdsOverlay::In(engine::World& world) {
    if (auto* overlay = world.FindObjectOfType<HouseAdsOverlay>(true)) return *overlay;
    GameObject& root = world.CreateObject("HouseAds");
    world.DontDestroyOnLoad(root);
    return root.AddComponent<HouseAdsOverlay>();
}

void HouseAdsOverlay::After(float seconds, std::function<void()> work) {
    pending_.push_back({world().time().unscaledTimeExact() + std::max(0.0f, seconds), std::move(work)});
}

// The deadline is fixed once here and handed through each retry, so polling cannot push it back.
// Called at 20.0 s, it tries at about 20.5, 21.0 and so on; the first try at 30.0 or later that
// still finds nothing reports none.
void HouseAdsOverlay::LoadGame(std::shared_ptr<PromotedGames> inventory, GameDone done) {
    const double giveUpAt = world().time().unscaledTimeExact() + kLoadTimeout;
    After(kLoadSeconds, [this, inventory = std::move(inventory), giveUpAt, done = std::move(done)]() mutable {
        TryLoad(std::move(inventory), giveUpAt, std::move(done));
    });
}

void HouseAdsOverlay::TryLoad(std::shared_ptr<PromotedGames> inventory, double giveUpAt, GameDone done) {
    // Stock is checked before the deadline, so a game that arrives just in time for the last try
    // is still used. A null inventory has nothing to wait for and fails on the first try.
    if (inventory && !inventory->Empty()) return done(inventory->Next());
    if (!inventory || world().time().unscaledTimeExact() >= giveUpAt) return done(nullptr);
    After(kLoadSeconds, [this, inventory = std::move(inventory), giveUpAt, done = std::move(done)]() mutable {
        TryLoad(std::move(inventory), giveUpAt, std::move(done));
    });
}

GameObject& HouseAdsOverlay::Canvas(int order, const char* name) {
    return kit::AddCanvas(world(), name, order, &gameObject());
}

GameObject& HouseAdsOverlay::NewPanel(const char* name) {
    if (!panelCanvas_) panelCanvas_ = Ref<GameObject>(Canvas(kPanelCanvasOrder, "HouseAdPanels"));
    GameObject& panel = kit::AddFullScreen(world(), name, *panelCanvas_.Get()).gameObject();
    // Takes every press: nothing of the game under the ad reacts.
    panel.AddComponent<engine::UIImage>().color = kBackdrop;
    panel_ = Ref<GameObject>(panel);
    return panel;
}

void HouseAdsOverlay::ClosePanel() {
    if (GameObject* panel = panel_.Get()) world().Destroy(*panel);
    // With panel_ cleared AdOnScreen is false at once, so a callback run after this can open the
    // next ad.
    panel_ = nullptr;
    shownGame_.reset();
}

void HouseAdsOverlay::OpenStore(const std::string& address) {
    if (auto& opener = world().services().urlOpener) opener->Open(address);
}

bool HouseAdsOverlay::ShowFullScreen(std::shared_ptr<const PromotedGame> game, std::function<void()> onClosed) {
    // A refusal drops onClosed without calling it; the caller learns of it from the return value
    // alone.
    if (AdOnScreen() || !game) return false;
    engine::World& w = world();
    shownGame_ = std::move(game);
    GameObject& panel = NewPanel("HouseAdPanel");
    kit::AddText(w, "HouseAdBadge", panel, "Ad", {-470, 880}, {100, 60}, 36, kMuted);
    kit::AddPicture(w, "HouseAdScreenshot", panel, {0, 260}, {612, 1088},
                    shownGame_->screenshots.empty() ? nullptr : shownGame_->screenshots.front());
    kit::AddPicture(w, "HouseAdIcon", panel, {-330, -470}, {150, 150}, shownGame_->icon);
    kit::AddText(w, "HouseAdTitle", panel, shownGame_->title, {90, -470}, {620, 150}, 62, kLight,
                 engine::TextAlign::Left)
        .ellipsize = true;
    auto& open =
        kit::AddButton(w, "HouseAdOpenStore", panel, "Open in store", {0, -680}, {640, 140}, kAction, kLight, 56);
    open.onClick.Add([this] {
        if (shownGame_) OpenStore(shownGame_->storeAddress);
    });
    auto& close = kit::AddButton(w, "HouseAdClose", panel, "3", {400, 860}, {200, 110}, kCard, kInk, 46);
    close.SetInteractable(false);
    close.onClick.Add([this] {
        // Taken out first because the callback may itself show another ad, which overwrites
        // onClosed_; it runs last, when the panel slot is free again.
        auto done = std::move(onClosed_);
        ClosePanel();
        if (done) done();
    });
    closeButton_ = Ref<engine::Button>(close);
    // Relies on the label being the first child of what kit::AddButton builds; a change there
    // would leave the countdown without its text.
    closeLabel_ = Ref<engine::UIText>(close.gameObject().children().front()->GetComponent<engine::UIText>());
    closeIn_ = kCloseDelay;
    onClosed_ = std::move(onClosed);
    onVideoEnd_ = nullptr;
    return true;
}

void HouseAdsOverlay::ShowVideo(std::shared_ptr<const PromotedGame> game, std::function<void(VideoEnd)> onEnd) {
    // A null game lands here too, as HasEveryPicture refuses it, so callers may pass on whatever
    // they have.
    if (AdOnScreen() || !HasEveryPicture(game.get())) {
        engine::Log::Info(AdOnScreen() ? "house video: another ad is on screen" : "house video: a picture is missing");
        // Queued rather than called, so the caller has returned from ShowVideo before it hears of
        // the failure, just as with the other two endings.
        After(0, [onEnd = std::move(onEnd)] {
            if (onEnd) onEnd(VideoEnd::Failed);
        });
        return;
    }
    engine::World& w = world();
    shownGame_ = std::move(game);
    GameObject& panel = NewPanel("HouseVideoPanel");
    kit::AddText(w, "HouseVideoBadge", panel, "Ad", {-470, 880}, {100, 60}, 36, kMuted);
    countdown_ = Ref<engine::UIText>(kit::AddText(w, "HouseVideoCountdown", panel, "", {120, 880}, {700, 80}, 48,
                                                  kLight, engine::TextAlign::Right));
    slide_ = Ref<engine::RawImage>(
        kit::AddPicture(w, "HouseVideoSlide", panel, {0, 150}, {720, 1280}, shownGame_->screenshots.front()));
    kit::AddPicture(w, "HouseVideoIcon", panel, {-330, -610}, {120, 120}, shownGame_->icon);
    kit::AddText(w, "HouseVideoTitle", panel, shownGame_->title, {80, -610}, {620, 120}, 54, kLight,
                 engine::TextAlign::Left)
        .ellipsize = true;
    auto& skip = kit::AddButton(w, "HouseVideoSkip", panel, "Skip", {0, -800}, {360, 120}, kCard, kInk, 50);
    skip.onClick.Add([this] { EndVideo(VideoEnd::Skipped); });
    // Fifteen seconds at three a slide make five slides: with three screenshots the indices run 0,
    // 1, 2, 0, 1.
    videoLeft_ = kVideoSeconds;
    slideFor_ = kSlideSeconds;
    slideIndex_ = 0;
    onVideoEnd_ = std::move(onEnd);
    onClosed_ = nullptr;
    // Update rewrites the label only when the whole second changes, so the first text has to be
    // set here.
    countdown_->SetText("Reward in " + std::to_string(static_cast<int>(kVideoSeconds)));
}

void HouseAdsOverlay::EndVideo(VideoEnd end) {
    // Moved to a local and cleared before the panel closes, so a second ending finds nothing to
    // call and a slideshow started by the callback keeps its own onVideoEnd_.
    auto done = std::move(onVideoEnd_);
    onVideoEnd_ = nullptr;
    ClosePanel();
    if (done) done(end);
}

// Gives the strip's bottom-left corner with y up, so the far edges are the canvas size less the
// strip's. On a canvas 1080 wide, left, centre and right would be 0, 60 and 120.
engine::RectF HouseAdsOverlay::BannerRect(PelmorAdPosition position) {
    const float w = engine::Canvas::kReferenceWidth, h = engine::Canvas::kReferenceHeight;
    const float left = 0, centre = (w - kBannerSize.x) / 2, right = w - kBannerSize.x;
    const float bottom = 0, middle = (h - kBannerSize.y) / 2, top = h - kBannerSize.y;
    Vec2 at{centre, top};
    switch (position) {
    case PelmorAdPosition::Top: at = {centre, top}; break;
    case PelmorAdPosition::Bottom: at = {centre, bottom}; break;
    case PelmorAdPosition::TopLeft: at = {left, top}; break;
    case PelmorAdPosition::TopRight: at = {right, top}; break;
    case PelmorAdPosition::BottomLeft: at = {left, bottom}; break;
    case PelmorAdPosition::BottomRight: at = {right, bottom}; break;
    case PelmorAdPosition::Center: at = {centre, middle}; break;
    }
    return {at.x, at.y, kBannerSize.x, kBannerSize.y};
}

int HouseAdsOverlay::AddBanner(std::shared_ptr<const PromotedGame> game, PelmorAdPosition position) {
    engine::World& w = world();
    if (!bannerCanvas_) bannerCanvas_ = Ref<GameObject>(Canvas(kBannerCanvasOrder, "HouseAdBanners"));
    const engine::RectF at = BannerRect(position);
    auto& rect = engine::RectTransform::Create(w, "HouseBanner", bannerCanvas_.Get());
    // Anchors and pivot in the bottom-left corner make the anchored position mean the same corner
    // that BannerRect gives.
    rect.SetAnchors({0, 0}, {0, 0});
    rect.SetPivot({0, 0});
    rect.SetAnchoredPosition({at.x, at.y});
    rect.SetSizeDelta(kBannerSize);
    GameObject& strip = rect.gameObject();
    auto& face = strip.AddComponent<engine::UIImage>();
    face.color = kCard;
    face.shape = engine::ImageShape::RoundedRect;
    face.cornerRadius = 18;
    auto& button = strip.AddComponent<engine::Button>();
    const std::string address = game ? game->storeAddress : std::string();
    button.onClick.Add([this, address] { OpenStore(address); });
    if (game) {
        kit::AddPicture(w, "HouseBannerIcon", strip, {-395, 0}, {120, 120}, game->icon);
        kit::AddText(w, "HouseBannerTitle", strip, game->title, {-20, 12}, {580, 70}, 50, kInk, engine::TextAlign::Left)
            .ellipsize = true;
        kit::AddText(w, "HouseBannerHint", strip, "Free in the store", {-20, -40}, {580, 50}, 32, kMuted,
                     engine::TextAlign::Left);
    }
    auto& open = kit::AddFill(w, "HouseBannerOpen", strip, {380, 0}, {160, 90}, kAction, 27);
    open.raycastTarget = false;
    kit::AddText(w, "HouseBannerOpenLabel", open.gameObject(), "OPEN", {0, 0}, {160, 90}, 40, kLight);
    kit::AddText(w, "HouseBannerBadge", strip, "Ad", {455, 55}, {50, 30}, 22, kMuted);
    strip.SetActive(false);
    // Counting up before use makes 1 the first id, which leaves 0 free to mean no banner;
    // HousePelmorAds depends on that.
    banners_.push_back({++nextBanner_, Ref<GameObject>(strip)});
    return nextBanner_;
}

void HouseAdsOverlay::SetBannerVisible(int id, bool visible) {
    for (const Banner& b : banners_)
        if (b.id == id)
            if (GameObject* o = b.object.Get()) o->SetActive(visible);
}

void HouseAdsOverlay::RemoveBanner(int id) {
    for (const Banner& b : banners_)
        if (b.id == id)
            if (GameObject* o = b.object.Get()) world().Destroy(*o);
    std::erase_if(banners_, [id](const Banner& b) { return b.id == id; });
}

void HouseAdsOverlay::Update() {
    const float dt = time().unscaledDeltaTime();
    if (!pending_.empty()) {
        const double now = world().time().unscaledTimeExact();
        for (std::size_t i = 0; i < pending_.size();) {
            if (pending_[i].due <= now) {
                // Due work moves to running_ before any of it runs, because it may call After,
                // which grows pending_ and would break a loop over it. New work therefore waits
                // for a later Update, even with a delay of 0. Items run in the order they were
                // queued, not by due time.
                running_.push_back(std::move(pending_[i]));
                pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        for (auto& p : running_) p.work();  // may schedule more, into pending_
        running_.clear();
    }
    if (!AdOnScreen()) return;
    if (onVideoEnd_) {
        // Rounded up, so a started second still counts: from 15.0 a step of 0.5 gives 14.5, still
        // 15, and the next gives 14.0 and the label 14.
        const int before = static_cast<int>(std::ceil(videoLeft_));
        videoLeft_ -= dt;
        if (videoLeft_ <= 0) {
            EndVideo(VideoEnd::Finished);
            // The callback may already have put up another ad, whose fresh counters the code below
            // would run down.
            return;
        }
        const int left = static_cast<int>(std::ceil(videoLeft_));
        if (left != before)
            if (auto* label = countdown_.Get()) label->SetText("Reward in " + std::to_string(left));
        slideFor_ -= dt;
        if (slideFor_ <= 0 && shownGame_ && !shownGame_->screenshots.empty()) {
            // Adding instead of resetting carries the overshoot on: at -0.02 the next slide gets
            // 2.98 s, and the slides keep to the clock.
            slideFor_ += kSlideSeconds;
            slideIndex_ = (slideIndex_ + 1) % shownGame_->screenshots.size();
            if (auto* slide = slide_.Get()) slide->SetTexture(shownGame_->screenshots[slideIndex_]);
        }
    } else if (closeIn_ > 0) {
        // Entered only while the delay runs: the label goes 3, 2, 1, then Close, and once closeIn_
        // is down to 0 this branch is not taken again for this ad.
        const int before = static_cast<int>(std::ceil(closeIn_));
        closeIn_ -= dt;
        const int left = static_cast<int>(std::ceil(closeIn_));
        if (closeIn_ <= 0) {
            if (auto* button = closeButton_.Get()) button->SetInteractable(true);
            if (auto* label = closeLabel_.Get()) label->SetText("Close");
        } else if (left != before) {
            if (auto* label = closeLabel_.Get()) label->SetText(std::to_string(left));
        }
    }
}

} // namespace bulwark
