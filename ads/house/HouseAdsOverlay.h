#pragma once
// What the house ad networks put on screen, on canvases of their own above the scenes:
// the full-screen ad, the rewarded slideshow and the banner strip. One per World, kept
// across scene loads (In() finds or makes it). It also is the networks' pump: work
// they schedule with After() runs from its Update, on the main thread, in real time
// (ads run on while the game's time scale is 0).
//
// Full-screen ad: the promoted game's screenshot, icon and title, "Open in store"
// (through the world's address opener) and a close button that becomes active after
// kCloseDelay seconds. Rewarded slideshow: the game's screenshots for kVideoSeconds
// with a countdown; "Skip" ends it skipped, the countdown's end finishes it, a missing
// picture fails it. Banner strip: kBannerSize at one of the seven positions; a tap
// opens the game's store page. One full-screen ad or slideshow at a time.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/services/PelmorAds.h"

#include <functional>
#include <memory>
#include <vector>

namespace bulwark::engine {
class GameObject;
class RawImage;
class UIText;
class Button;
class World;
} // namespace bulwark::engine

namespace bulwark {

struct PromotedGame;
class PromotedGames;

class HouseAdsOverlay : public engine::Component {
public:
    static constexpr float kLoadSeconds = 0.5f;
    static constexpr float kLoadTimeout = 10.0f;
    static constexpr float kCloseDelay = 3.0f;
    static constexpr float kVideoSeconds = 15.0f;
    static constexpr float kSlideSeconds = 3.0f;
    // The standard 320 x 50 banner, three canvas units a point.
    static constexpr engine::Vec2 kBannerSize{960, 150};
    static constexpr int kBannerCanvasOrder = 900;
    static constexpr int kPanelCanvasOrder = 1000;

    enum class VideoEnd { Finished, Skipped, Failed };

    static HouseAdsOverlay& In(engine::World& world);

    // Runs `work` once `seconds` of real time have passed (at the earliest next frame).
    void After(float seconds, std::function<void()> work);
    // An ad's load: after kLoadSeconds, the inventory's next game; while the inventory is
    // still empty (the feed's pictures on their way) it waits on, and gives none after
    // kLoadTimeout. `done` runs once.
    using GameDone = std::function<void(std::shared_ptr<const PromotedGame>)>;
    void LoadGame(std::shared_ptr<PromotedGames> inventory, GameDone done);

    bool AdOnScreen() const { return panel_.Live(); }
    // False (nothing shown) while another ad is on screen.
    bool ShowFullScreen(std::shared_ptr<const PromotedGame> game, std::function<void()> onClosed);
    // onEnd runs exactly once; a game without pictures fails (on the next frame).
    void ShowVideo(std::shared_ptr<const PromotedGame> game, std::function<void(VideoEnd)> onEnd);

    // A banner strip, hidden until shown. Returns its id.
    int AddBanner(std::shared_ptr<const PromotedGame> game, engine::PelmorAdPosition position);
    void SetBannerVisible(int id, bool visible);
    void RemoveBanner(int id);
    // The strip's rectangle on the canvas (canvas units from the bottom-left, y up).
    static engine::RectF BannerRect(engine::PelmorAdPosition position);

    void Update() override;

private:
    struct Pending {
        double due;
        std::function<void()> work;
    };
    struct Banner {
        int id;
        engine::Ref<engine::GameObject> object;
    };
    void TryLoad(std::shared_ptr<PromotedGames> inventory, double giveUpAt, GameDone done);
    engine::GameObject& Canvas(int order, const char* name);
    engine::GameObject& NewPanel(const char* name);
    void ClosePanel();
    void EndVideo(VideoEnd end);
    void OpenStore(const std::string& address);

    std::vector<Pending> pending_;
    std::vector<Pending> running_;
    std::vector<Banner> banners_;
    int nextBanner_ = 0;
    engine::Ref<engine::GameObject> bannerCanvas_;
    engine::Ref<engine::GameObject> panelCanvas_;
    engine::Ref<engine::GameObject> panel_;
    std::shared_ptr<const PromotedGame> shownGame_;

    // full-screen ad
    engine::Ref<engine::Button> closeButton_;
    engine::Ref<engine::UIText> closeLabel_;
    float closeIn_ = 0;
    std::function<void()> onClosed_;
    // slideshow
    engine::Ref<engine::RawImage> slide_;
    engine::Ref<engine::UIText> countdown_;
    float videoLeft_ = 0;
    float slideFor_ = 0;
    std::size_t slideIndex_ = 0;
    std::function<void(VideoEnd)> onVideoEnd_;
};

} // namespace bulwark
