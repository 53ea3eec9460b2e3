/*
 * Builds the service side of the menu and game scenes: the managers, the icon buttons and the
 * panels they lead to. AddMenuServices and AddGameServices are the entry points; both create the
 * managers first and then hang buttons and panels on objects the scene already has. A service
 * screen is made by AddServiceScreen, which builds the common card and lets a Fill function add
 * the rows and hand their widgets to the screen component. Click handlers hold Refs and test them
 * at the click, so a target that is gone is skipped. The small icons are drawn by formula, once
 * each, and shared.
 */
#include "content/services/ServicesContent.h"

#include "content/ui/MenuLayout.h"
#include "content/ui/Palette.h"
#include "content/ui/Pictures.h"
#include "content/ui/Theme.h"
#include "content/ui/Widgets.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/services/GameService.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/ScoreManager.h"
#include "scenes/MenuCustomizeObject.h"
#include "scenes/MenuPanelFlyIn.h"
#include "services/AchievementManager.h"
#include "services/Achievements.h"
#include "services/AchievementsScreen.h"
#include "services/GameTally.h"
#include "services/LeaderboardScreen.h"
#include "services/LeaderboardsGeneralButton.h"
#include "services/LocalGameService.h"
#include "services/NativeShareScript.h"
#include "services/RateAppButtonDelayed.h"
#include "services/RateAppPanelManager.h"
#include "services/RateAppRelatedButton.h"
#include "services/SharePanel.h"
#include "services/ShowAchievements.h"
#include "services/ShowStoreWebsite.h"
#include "services/SocialLoginButton.h"
#include "services/SocialManager.h"
#include "services/StatisticsScreen.h"
#include "services/StoreWebsiteManager.h"

#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include <numbers>

namespace bulwark::content {

using engine::GameObject;
using engine::Ref;
using engine::World;

namespace {

// A five-pointed star from polar coordinates around a centre a little below the middle. The
// remainder folds the angle into one 72 degree sector, so t runs from 0 at a point to 1 midway
// between two, and the outline's radius falls with it from 0.40 to 0.17; at t = 0.5 it is 0.285.
// The static keeps the drawn picture for later calls.
std::shared_ptr<const engine::Image> StarPicture() {
    static const auto kStar = pictures::Draw([](float x, float y) {
        const float dx = x - 0.5f, dy = y - 0.53f;
        const float r = std::hypot(dx, dy);
        const float a = std::atan2(dx, -dy);  // 0 at the top point
        const float sector = 2 * std::numbers::pi_v<float> / 5;
        const float t = std::fabs(std::remainder(a, sector)) / (sector / 2);  // 0 at a point, 1 between
        return r <= 0.40f * (1 - t) + 0.17f * t;
    });
    return kStar;
}

// A round head above a pair of shoulders, in coordinates from 0 to 1 with y growing downwards.
std::shared_ptr<const engine::Image> PersonPicture() {
    static const auto kPerson = pictures::Draw([](float x, float y) {
        if (std::hypot(x - 0.5f, y - 0.32f) <= 0.17f) return true;
        // Shoulders: the top half of an ellipse.
        const float dx = (x - 0.5f) / 0.32f, dy = (y - 0.86f) / 0.34f;
        // Cutting at the ellipse's own centre line gives the shoulders a flat bottom; their top is
        // at 0.86 - 0.34 = 0.52, just below the head, which ends at 0.49.
        return y <= 0.86f && dx * dx + dy * dy <= 1;
    });
    return kPerson;
}

// Three bars of a podium, the middle one tallest.
std::shared_ptr<const engine::Image> PodiumPicture() {
    // The bars share a foot at 0.84 and start at 0.18, 0.42 and 0.56, so they are 0.66, 0.42 and
    // 0.28 tall. The limits in x leave gaps of 0.02 between them.
    static const auto kPodium = pictures::Draw([](float x, float y) {
        if (y > 0.84f) return false;
        if (x >= 0.38f && x <= 0.62f) return y >= 0.18f;
        if (x >= 0.12f && x < 0.36f) return y >= 0.42f;
        if (x > 0.64f && x <= 0.88f) return y >= 0.56f;
        return false;
    });
    return kPodium;
}

// A medal on a ribbon.
std::shared_ptr<const engine::Image> MedalPicture() {
    static const auto kMedal = pictures::Draw([](float x, float y) {
        const float r = std::hypot(x - 0.5f, y - 0.62f);
        // Inside the disc the answer is final: a rim from 0.17 to 0.26, a clear ring, and a core
        // up to 0.11. Returning here keeps the ribbon from showing through the clear ring, since
        // the ribbon reaches down to 0.42 and the disc begins at 0.36.
        if (r <= 0.26f) return r >= 0.17f || r <= 0.11f;
        // Two slanted bands that close in towards the medal; the limits in y cut the round ends of
        // the segments flat.
        return y <= 0.42f && y >= 0.1f && (pictures::SegmentDistance(x, y, 0.34f, 0.1f, 0.45f, 0.42f) <= 0.06f ||
                                            pictures::SegmentDistance(x, y, 0.66f, 0.1f, 0.55f, 0.42f) <= 0.06f);
    });
    return kMedal;
}

// A label in plain weight with its own alignment, for table cells and notes. It belongs to no
// card's list of themed objects, as null is passed where headings pass their card. A caller that
// wants bold sets it afterwards, since this turns it off.
engine::UIText& AddText(World& world, std::string name, GameObject& parent, std::string_view text, Vec2 position,
                        Vec2 size, float fontSize, engine::TextAlign align) {
    engine::UIText& label = AddLabel(world, std::move(name), parent, text, position, fontSize, nullptr, size);
    label.alignment = align;
    label.bold = false;
    return label;
}

// A full-screen panel under `parent` that rests off to the right and flies in from there.
MenuPanelFlyIn& AddSidePanel(World& world, GameObject& parent, const char* name) {
    GameObject& panel = AddFullScreen(world, name, parent).gameObject();
    auto& fly = panel.AddComponent<MenuPanelFlyIn>();
    // At 1 the panel is at the target end of its flight, which is why the target is Right and the
    // start is Center. Swapping the two, or starting at 0, would have the panel cover the screen
    // from the beginning.
    fly.positionT = 1;
    fly.startPosition = MenuPanelFlyIn::Position::Center;
    fly.targetPosition = MenuPanelFlyIn::Position::Right;
    auto& dim = AddFullScreen(world, std::string(name) + "Backdrop", panel).gameObject().AddComponent<engine::UIImage>();
    dim.color = theme::kScreenDim;
    return fly;
}

// A game service screen on its side panel: its card with the title on top, what `fill`
// puts on the card, and CLOSE at the foot. Objects are named after `prefix`
// ("<prefix>Panel", "<prefix>Card", "<prefix>Title", "<prefix>CloseButton").
struct ScreenShell {
    // Goes in front of the names of the panel and of the card's common parts, so it has to differ
    // between screens on the same canvas for the objects to be told apart by name.
    const char* prefix;
    Vec2 cardSize;
    const char* title;
    // Heights from the card's centre, up being positive. On the leaderboard's card of 1560 the
    // edges are at 780 and -780, so a title at 660 sits 120 below the top, and CLOSE at -650, 130
    // tall, ends 65 above the bottom.
    float titleY;
    float closeY;
};

// Screen has to derive from ServiceScreen, because CLOSE holds it as one. The component sits on
// the flying panel and not on the card. `fill` runs after the title exists, so it can keep the
// title for later changes, as the leaderboard does, and before CLOSE is added.
template <class Screen>
Screen& AddServiceScreen(World& world, GameObject& parent, const ScreenShell& shell,
                         void (*fill)(World&, Screen&, MenuCustomizeObject& card, engine::UIText& title)) {
    const std::string prefix = shell.prefix;
    MenuPanelFlyIn& fly = AddSidePanel(world, parent, (prefix + "Panel").c_str());
    auto& screen = fly.gameObject().AddComponent<Screen>();
    MenuCustomizeObject& card = AddCard(world, fly.gameObject(), prefix + "Card", {0, 0}, shell.cardSize);
    GameObject& c = card.gameObject();
    engine::UIText& title = AddLabel(world, prefix + "Title", c, shell.title, {0, shell.titleY}, 80, &card, {900, 0});
    fill(world, screen, card, title);
    AddMenuButton(world, c, prefix + "CloseButton", "CLOSE", {0, shell.closeY}, {560, 130},
                  [s = Ref<ServiceScreen>(screen)] {
                      if (auto* p = s.Get()) p->Close();
                  });
    return screen;
}

// The question whether to rate the game, on a side panel of its own. The component that takes the
// answer and the one that opens the store both sit on the panel, so the buttons share them. Each
// of the three answers ends by moving the panel out.
void AddRatePanel(World& world, GameObject& parent) {
    MenuPanelFlyIn& fly = AddSidePanel(world, parent, "RateAppPanel");
    GameObject& panel = fly.gameObject();
    // The tag is the manager's own constant, so panel and manager cannot drift apart on its
    // spelling.
    panel.SetTag(RateAppPanelManager::kPanelTag);
    auto& answers = panel.AddComponent<RateAppRelatedButton>();
    auto& store = panel.AddComponent<ShowStoreWebsite>();
    MenuCustomizeObject& card = AddCard(world, panel, "RateCard", {0, 0}, {860, 980});
    GameObject& c = card.gameObject();
    AddLabel(world, "RateTitle", c, "ENJOYING BULWARK?", {0, 350}, 76, &card, {820, 0});
    auto& star = AddRect(world, "RateStar", c, {0, 180}, {170, 170}).gameObject().AddComponent<engine::UIImage>();
    star.SetSprite(StarPicture());
    star.color = theme::Default().tertiary;
    // The star is decoration and must not catch taps.
    star.raycastTarget = false;
    AddLabel(world, "RateBody", c, "A rating helps other players\nfind the fortress.", {0, 20}, 44, nullptr,
             {780, 140});
    Ref<RateAppRelatedButton> a(answers);
    Ref<ShowStoreWebsite> s(store);
    // Three steps in a fixed order: note the answer, open the store page, move the panel away. The
    // Ref is asked again before each step, so a component that went with an earlier one is passed
    // over.
    AddMenuButton(world, c, "RateNowButton", "RATE NOW", {0, -150}, {600, 140}, [a, s] {
        if (auto* p = a.Get()) p->RateAppButtonClick();
        if (auto* p = s.Get()) p->ShowWebsite();
        if (auto* p = a.Get()) p->MovePanelOut();
    });
    AddMenuButton(world, c, "RateLaterButton", "LATER", {-150, -330}, {290, 120}, [a] {
        if (auto* p = a.Get()) p->RateLaterButtonClick();
        if (auto* p = a.Get()) p->MovePanelOut();
    });
    AddMenuButton(world, c, "RateNeverButton", "NEVER", {150, -330}, {290, 120}, [a] {
        if (auto* p = a.Get()) p->RateNeverButtonClick();
        if (auto* p = a.Get()) p->MovePanelOut();
    });
}

// A centred panel that is switched on to show it and off to close it.
GameObject& AddModal(World& world, GameObject& parent, const char* name, Vec2 cardSize, MenuCustomizeObject*& card) {
    GameObject& panel = AddFullScreen(world, name, parent).gameObject();
    auto& dim = AddFullScreen(world, std::string(name) + "Backdrop", panel).gameObject().AddComponent<engine::UIImage>();
    dim.color = theme::kScreenDim;
    card = &AddCard(world, panel, std::string(name) + "Card", {0, 0}, cardSize);
    // Modals start switched off. Callers go on filling the card while it is hidden and show it
    // later by switching the panel on.
    panel.SetActive(false);
    return panel;
}

// The common path of SIGN IN and RETRY. The panel is hidden first, so a failure panel that the
// sign-in itself brings up is not switched off again here. The name reaches the game service
// before SignInNow, so that sign-in can already use it; with a null `nameField`, as RETRY passes,
// the name the service has is left as it is.
void SignInFromPanel(World& world, const Ref<GameObject>& panel, const Ref<engine::InputField>& nameField) {
    if (GameObject* p = panel.Get()) p->SetActive(false);
    if (auto* field = nameField.Get())
        if (engine::GameService* service = world.services().gameService.get()) service->SetPlayerName(field->text());
    if (SocialManager* manager = world.Instance<SocialManager>()) manager->SignInNow();
}

// A modal card with the menu dimmed, so it covers neither the title nor another panel
// half-way; the update notice waits until it is answered.
GameObject& AddInvitationPanel(World& world, GameObject& parent) {
    // Set by AddModal through its reference parameter; the panel is what gets returned, because
    // that is what is switched on and off.
    MenuCustomizeObject* card = nullptr;
    GameObject& panel = AddModal(world, parent, "SignInInvitation", {900, 760}, card);
    GameObject& c = card->gameObject();
    AddLabel(world, "InvitationTitle", c, "KEEP YOUR SCORES?", {0, 270}, 66, card, {860, 0});
    AddLabel(world, "InvitationBody", c, "Sign in and your best scores\nstay on the leaderboard.", {0, 140}, 40,
             nullptr, {820, 110});
    GameObject& fieldObject = AddRect(world, "PlayerNameField", c, {0, 0}, {700, 110}).gameObject();
    auto& fieldFace = fieldObject.AddComponent<engine::UIImage>();
    fieldFace.shape = engine::ImageShape::RoundedRect;
    fieldFace.cornerRadius = 24;
    fieldFace.color = engine::Color(1, 1, 1, 0.92f);
    auto& field = fieldObject.AddComponent<engine::InputField>();
    // The placeholder shows the service's default name and the limit below is the service's own,
    // so the field follows when either constant changes.
    field.placeholder = "Your name (" + std::string(LocalGameService::kDefaultName) + ")";
    field.characterLimit = static_cast<int>(LocalGameService::kNameLimit);
    field.fontSize = 44;
    Ref<GameObject> self(panel);
    Ref<engine::InputField> name(field);
    // The world is captured by reference and so has to outlive the button, which holds as the
    // button is one of its objects.
    AddMenuButton(world, c, "InvitationSignInButton", "SIGN IN", {0, -150}, {600, 130},
                  [&world, self, name] { SignInFromPanel(world, self, name); });
    AddMenuButton(world, c, "InvitationNotNowButton", "NOT NOW", {0, -290}, {600, 110}, [self] {
        if (GameObject* p = self.Get()) p->SetActive(false);
    });
    return panel;
}

// The body says what the game service found; until it says anything, the general case.
GameObject& AddSignInFailedPanel(World& world, GameObject& parent, SocialManager& manager) {
    MenuCustomizeObject* card = nullptr;
    GameObject& panel = AddModal(world, parent, "SignInFailed", {860, 800}, card);
    GameObject& c = card->gameObject();
    AddLabel(world, "SignInFailedTitle", c, "SIGN-IN FAILED", {0, 250}, 80, card, {820, 0});
    // The manager gets the label so that it can replace this general text with a particular one.
    manager.failedLoginText =
        &AddLabel(world, "SignInFailedBody", c, "The score book could not be opened.", {0, 90}, 40, nullptr, {800, 140});
    Ref<GameObject> self(panel);
    // RETRY closes this same panel before it tries again, so a second failure has to switch it on
    // anew.
    AddMenuButton(world, c, "SignInRetryButton", "RETRY", {0, -100}, {600, 140},
                  [&world, self] { SignInFromPanel(world, self, nullptr); });
    AddMenuButton(world, c, "SignInFailedCloseButton", "CLOSE", {0, -270}, {600, 120}, [self] {
        if (GameObject* p = self.Get()) p->SetActive(false);
    });
    return panel;
}

// Builds the leaderboard's column heads and a fixed set of blank rows, and hands them to the
// screen to fill. Nothing is looked up here: the cells start as empty strings, and the colours go
// to the screen as well so that it can mark a row and unmark it.
void FillLeaderboard(World& world, LeaderboardScreen& screen, MenuCustomizeObject& card, engine::UIText& title) {
    screen.textColor = theme::kTextDim;
    screen.highlightColor = theme::Default().tertiary;
    screen.highlightTextColor = theme::kCard;
    GameObject& c = card.gameObject();
    screen.title = &title;
    // The online board's top ten, a gap, the player's neighbourhood and scores waiting.
    // Columns (rank, name, score, date) keep a gap between them and room inside the rows'
    // rounded ends, so a long name's "…" and the date stand clear.
    constexpr int kRows = 16;
    // The rows run from 500 down to 500 - 15 * 68 = -520. Each is 60 tall, so the last ends at
    // -550, 35 above the CLOSE button's top at -585; another row would run into the button.
    constexpr float kTop = 500, kStep = 68;
    constexpr engine::TextAlign L = engine::TextAlign::Left, R = engine::TextAlign::Right;
    // Positions are the middles of the boxes. Rank covers -425 to -345, name -320 to -20, score 0
    // to 185 and date 205 to 425, within rows that reach from -450 to 450. The cells below repeat
    // these numbers, so a column has to be moved in both places.
    AddText(world, "LeaderboardHeadRank", c, "#", {-385, kTop + 70}, {80, 50}, 34, R);
    AddText(world, "LeaderboardHeadName", c, "NAME", {-170, kTop + 70}, {300, 50}, 34, L);
    AddText(world, "LeaderboardHeadScore", c, "SCORE", {92.5f, kTop + 70}, {185, 50}, 34, R);
    AddText(world, "LeaderboardHeadDate", c, "DATE", {315, kTop + 70}, {220, 50}, 34, R);
    for (int i = 0; i < kRows; ++i) {
        const float y = kTop - kStep * static_cast<float>(i);
        const std::string n = std::to_string(i + 1);
        LeaderboardScreen::Row row;
        auto& bg = AddRect(world, "LeaderboardRow" + n, c, {0, y}, {900, kStep - 8}).gameObject().AddComponent<engine::UIImage>();
        bg.shape = engine::ImageShape::RoundedRect;
        bg.cornerRadius = 18;
        bg.raycastTarget = false;
        // The plain row colour is the screen's own, so a fresh row looks the same as one that is
        // not highlighted.
        bg.color = screen.rowColor;
        row.background = &bg;
        row.rank = &AddText(world, "LeaderboardRank" + n, c, "", {-385, y}, {80, 56}, 38, R);
        row.name = &AddText(world, "LeaderboardName" + n, c, "", {-170, y}, {300, 56}, 38, L);
        row.score = &AddText(world, "LeaderboardScore" + n, c, "", {92.5f, y}, {185, 56}, 38, R);
        row.date = &AddText(world, "LeaderboardDate" + n, c, "", {315, y}, {220, 56}, 32, R);
        // Set after the fact, as AddText makes plain text.
        row.score->bold = true;
        // Rows are pushed from top to bottom, so the index in `rows` is the place on the card.
        screen.rows.push_back(row);
    }
    // Lies over the area of the rows, for a board that has none to show.
    screen.emptyText = &AddLabel(world, "LeaderboardEmpty", c, "No scores yet: play a game!", {0, 200}, 48);
}

// One row for each entry of achievements::kAll, in its order: a medal on the left, a bold title
// and a smaller line of detail beside it. The texts start empty and the screen fills them, so a
// row's index has to keep matching the achievement's.
void FillAchievements(World& world, AchievementsScreen& screen, MenuCustomizeObject& card, engine::UIText&) {
    GameObject& c = card.gameObject();
    // Five rows fit: the fifth is centred at 400 - 4 * 185 = -340 and its badge ends at -400,
    // above CLOSE, whose top is at -525. A sixth badge would reach down to -585, so a longer list
    // needs a smaller step or a taller card.
    constexpr float kTop = 400, kStep = 185;
    for (std::size_t i = 0; i < std::size(achievements::kAll); ++i) {
        const float y = kTop - kStep * static_cast<float>(i);
        const std::string n = std::to_string(i + 1);
        AchievementsScreen::Row row;
        auto& badge = AddRect(world, "AchievementBadge" + n, c, {-360, y}, {120, 120}).gameObject().AddComponent<engine::UIImage>();
        badge.SetSprite(MedalPicture());
        badge.raycastTarget = false;
        row.badge = &badge;
        // Title and detail sit 30 above and 32 below the row's middle. Their boxes begin at 80 -
        // 350 = -270, which leaves 30 between them and the badge's edge at -300.
        row.title = &AddText(world, "AchievementTitle" + n, c, "", {80, y + 30}, {700, 60}, 46, engine::TextAlign::Left);
        row.title->bold = true;
        row.detail = &AddText(world, "AchievementDetail" + n, c, "", {80, y - 32}, {700, 50}, 30, engine::TextAlign::Left);
        screen.rows.push_back(row);
    }
}

// Three dots joined by two lines: the share picture.
std::shared_ptr<const engine::Image> SharePicture() {
    static const auto kShare = pictures::Draw([](float x, float y) {
        // Both lines end in the left dot, b; a and c lie above and below on the right, mirrored
        // about y = 0.5.
        const float ax = 0.72f, ay = 0.24f, bx = 0.28f, by = 0.5f, cx = 0.72f, cy = 0.76f;
        if (std::hypot(x - ax, y - ay) <= 0.12f || std::hypot(x - bx, y - by) <= 0.12f ||
            std::hypot(x - cx, y - cy) <= 0.12f)
            return true;
        // The distance is taken to a segment and not to an endless line, so a stroke stops inside
        // its dots; 0.035 is half its width.
        return pictures::SegmentDistance(x, y, ax, ay, bx, by) <= 0.035f ||
               pictures::SegmentDistance(x, y, cx, cy, bx, by) <= 0.035f;
    });
    return kShare;
}

// Fills the share card from top to bottom: the captured picture in a dim frame, the subject, the
// message, three ways to pass it on and a status line. The widgets go to the SharePanel, and the
// buttons call its methods through one Ref that each of them copies.
void FillShare(World& world, SharePanel& panel, MenuCustomizeObject& card, engine::UIText&) {
    GameObject& c = card.gameObject();
    auto& frame = AddRect(world, "ShareFrame", c, {0, 330}, {340, 600}).gameObject().AddComponent<engine::UIImage>();
    frame.color = theme::kScreenDim;
    frame.raycastTarget = false;
    // 320 by 569 is a portrait 9:16 box. The frame behind it is 340 by 600, so it shows as a
    // border of 10 at the sides and about 15 above and below.
    auto& picture = AddRect(world, "SharePicture", c, {0, 330}, {320, 569}).gameObject().AddComponent<engine::UIImage>();
    picture.raycastTarget = false;
    panel.picture = &picture;
    // Centred on the picture's own spot, so a note reads where the picture would be.
    panel.pictureNote = &AddText(world, "SharePictureNote", c, "", {0, 330}, {320, 200}, 36, engine::TextAlign::Center);
    panel.subjectText = &AddLabel(world, "ShareSubject", c, "", {0, -5}, 46, &card, {900, 0});
    panel.messageText = &AddText(world, "ShareMessage", c, "", {0, -150}, {900, 220}, 28, engine::TextAlign::Center);
    Ref<SharePanel> p(panel);
    // Three buttons 280 wide, placed 300 apart, leave gaps of 20 and reach from -440 to 440 on a
    // card that is 960 wide.
    auto& email = AddMenuButton(world, c, "ShareEmailButton", "E-mail", {-300, -340}, {280, 120}, [p] {
        if (auto* s = p.Get()) s->EmailNow();
    });
    auto& copy = AddMenuButton(world, c, "ShareCopyButton", "Copy text", {0, -340}, {280, 120}, [p] {
        if (auto* s = p.Get()) s->CopyTextNow();
    });
    auto& file = AddMenuButton(world, c, "ShareShowFileButton", "Show file", {300, -340}, {280, 120}, [p] {
        if (auto* s = p.Get()) s->ShowFileNow();
    });
    ShareCaptionSize({&email.gameObject(), &copy.gameObject(), &file.gameObject()});
    panel.statusText = &AddText(world, "ShareStatus", c, "", {0, -470}, {900, 60}, 36, engine::TextAlign::Center);
}

void AddLeaderboardPanel(World& world, GameObject& parent) {
    // The title at 660 leaves room for the column heads at 570 and the first row at 500. Card
    // height, title and CLOSE go together with the row numbers in FillLeaderboard.
    AddServiceScreen<LeaderboardScreen>(world, parent, {"Leaderboard", {960, 1560}, "LEADERBOARD", 660, -650},
                                        FillLeaderboard);
}

void AddAchievementsPanel(World& world, GameObject& parent) {
    AddServiceScreen<AchievementsScreen>(world, parent, {"Achievements", {960, 1400}, "ACHIEVEMENTS", 580, -590},
                                         FillAchievements);
}

// One row a figure: its name on the left, the number on the right; a note for a player
// who keeps none.
void FillStatistics(World& world, StatisticsScreen& screen, MenuCustomizeObject& card, engine::UIText&) {
    GameObject& c = card.gameObject();
    constexpr float kTop = 360, kStep = 130;
    // Asks the screen itself, with an empty input, how many figures it lists, so the number of
    // rows follows when a figure is added there.
    const std::size_t figures = StatisticsScreen::Figures({}).size();
    for (std::size_t i = 0; i < figures; ++i) {
        // Rows go down by 130 from 360. Seven fit: the seventh is centred at -420 and its box ends
        // at -450, just above CLOSE, whose top is at -465.
        const float y = kTop - kStep * static_cast<float>(i);
        const std::string n = std::to_string(i + 1);
        StatisticsScreen::Row row;
        row.label = &AddText(world, "StatisticsLabel" + n, c, "", {-120, y}, {520, 60}, 44, engine::TextAlign::Left);
        row.value = &AddText(world, "StatisticsValue" + n, c, "", {250, y}, {280, 60}, 48, engine::TextAlign::Right);
        row.value->bold = true;
        row.value->color = palette::kText;
        screen.rows.push_back(row);
    }
    // Lies across the upper rows, so it is meant to be read with the rows blank.
    screen.note = &AddText(world, "StatisticsNote", c, "", {0, 40}, {760, 60}, 42, engine::TextAlign::Center);
}

void AddStatisticsPanel(World& world, GameObject& parent) {
    AddServiceScreen<StatisticsScreen>(world, parent, {"Statistics", {900, 1320}, "STATISTICS", 540, -530},
                                       FillStatistics);
}

void AddSharePanel(World& world, GameObject& parent) {
    AddServiceScreen<SharePanel>(world, parent, {"Share", {960, 1640}, "SHARE", 730, -680}, FillShare);
}

// What a share says above its links: only a score that was really played, never "a new
// score" that is not there. The menu's shares the best when there is one.
constexpr const char* kMenuShareMessage = "Hi! Can you hold the centre? Play Bulwark with me.";

// Empty when there is no ScoreManager or the best is still 0, so a share from a fresh start claims
// no score.
std::string MenuShareHeadline(World& world) {
    const ScoreManager* scores = world.Instance<ScoreManager>();
    if (!scores || scores->highscore <= 0) return {};
    return "Hi! My best in Bulwark is " + std::to_string(scores->highscore) + ". Can you beat it?";
}

// `bestBefore`: the best this game started with, so only a score above it is a new best.
std::string GameShareHeadline(World& world, std::int32_t bestBefore) {
    const ScoreManager* scores = world.Instance<ScoreManager>();
    if (!scores) return {};
    const std::string points = std::to_string(scores->score);
    if (scores->score > bestBefore) return "Hi! A new best in Bulwark: " + points + "!";
    return "Hi! I just scored " + points + " in Bulwark.";
}

// A share button whose NativeShareScript hides `hide` (the button faces of the icons
// on the picture) while it captures and opens its message with `headline`.
GameObject& AddShareButton(World& world, GameObject& parent, const char* name, Vec2 size, std::vector<GameObject*> hide,
                           std::function<std::string()> headline) {
    // AddPictureButton returns the picture on the button's face; the button itself is the
    // picture's parent, which is why the click, the script and the returned object go through
    // parent().
    auto& picture = AddPictureButton(world, parent, name, {}, size);
    picture.SetSprite(SharePicture());
    GameObject& button = *picture.gameObject().parent();
    auto& share = button.AddComponent<NativeShareScript>();
    share.shareMessage = kMenuShareMessage;
    // Kept as a function and not as a text, so that the score can be read when the player shares
    // and not when the button is built.
    share.headline = std::move(headline);
    // The share button is hidden along with the others. `hide` is a copy, so adding to it does not
    // touch the caller's list.
    hide.push_back(&button);
    for (GameObject* o : hide) {
        // Collects the image on each object and on its direct children, which covers a button's
        // face and its icon. An image nested deeper would stay in the captured picture.
        if (auto* img = o->GetComponent<engine::UIImage>()) share.imagesToDeactivateOnScreenshot.push_back(img);
        for (GameObject* child : o->children())
            if (auto* img = child->GetComponent<engine::UIImage>()) share.imagesToDeactivateOnScreenshot.push_back(img);
    }
    button.GetComponent<engine::Button>()->onClick.Add([s = Ref<NativeShareScript>(share)] {
        if (auto* p = s.Get()) p->ShareScreenshot();
    });
    return button;
}

// Gives a board to each ScoreManager found that names none; an ID already set is kept. It acts on
// what is in the world at the time, so a ScoreManager created after this call stays without a
// board.
void NameTheBoard(World& world) {
    std::vector<ScoreManager*> scores;
    world.FindObjectsOfType(scores, true);
    for (ScoreManager* s : scores)
        if (s->leaderboardID.empty()) s->leaderboardID = kMainBoard;
}

// The menu's service panels on `parent`, wired to the manager.
void AddServicePanels(World& world, GameObject& parent, SocialManager& manager) {
    // The manager is handed the panels and not the other way round, because it decides when they
    // show. Both come back from AddModal switched off.
    manager.firstStartCanvas = &AddInvitationPanel(world, parent);
    manager.failedLoginCanvas = &AddSignInFailedPanel(world, parent, manager);
    AddLeaderboardPanel(world, parent);
    AddAchievementsPanel(world, parent);
    AddStatisticsPanel(world, parent);
    // This line lies on the parent itself and not on a card; it starts empty, and the manager
    // holds it to write to.
    manager.infoText = &AddLabel(world, "SignInInfo", parent, "", {0, -640}, 30, nullptr, {900, 44});
}

} // namespace

// One set of managers for a scene, each on an object of its own. Both the menu and the game call
// this, so a manager added here appears in both. The SocialManager is returned because the menu
// still has panels to wire to it; the game ignores it.
SocialManager& AddServiceManagers(World& world) {
    NameTheBoard(world);
    world.CreateObject("RateAppPanelManager").AddComponent<RateAppPanelManager>();
    world.CreateObject("StoreWebsiteManager").AddComponent<StoreWebsiteManager>();
    world.CreateObject("AchievementManager").AddComponent<AchievementManager>();
    world.CreateObject("GameTally").AddComponent<GameTally>();
    return world.CreateObject("SocialManager").AddComponent<SocialManager>();
}

// Fills the menu's five service slots, which are in a fixed order: sign-in, leaderboards,
// achievements, rate, share. A slot the layout left null is passed over without shifting the
// others. The panels come last and are built only when the layout has an area for them.
void AddMenuServices(World& world, MenuAreas& areas) {
    SocialManager& social = AddServiceManagers(world);  // before the buttons, which ask them at start
    const Vec2 slotSize = menu_layout::kServiceSlotSize;
    if (engine::RectTransform* slot = areas.serviceSlots[0]) {
        auto& picture = AddPictureButton(world, slot->gameObject(), "LoginButton", {}, slotSize);
        picture.SetSprite(PersonPicture());
        GameObject& button = *picture.gameObject().parent();
        // The person shows the sign-in colour; the theme keeps the face.
        if (auto* element = button.GetComponent<MenuCustomizeObject>())
            std::erase(element->secondaryObjects, &picture);
        // The login component sits on the picture, while the button it works with is the picture's
        // parent, so it is given that button explicitly.
        auto& login = picture.gameObject().AddComponent<SocialLoginButton>();
        login.myButton = button.GetComponent<engine::Button>();
        button.GetComponent<engine::Button>()->onClick.Add([l = Ref<SocialLoginButton>(login)] {
            if (auto* p = l.Get()) p->SignInOrOutOnSocialManager();
        });
    }
    if (engine::RectTransform* slot = areas.serviceSlots[1]) {
        auto& picture = AddPictureButton(world, slot->gameObject(), "LeaderboardButton", {}, slotSize);
        picture.SetSprite(PodiumPicture());
        picture.gameObject().parent()->AddComponent<LeaderboardsGeneralButton>();  // every board
    }
    if (engine::RectTransform* slot = areas.serviceSlots[2]) {
        auto& picture = AddPictureButton(world, slot->gameObject(), "AchievementsButton", {}, slotSize);
        picture.SetSprite(MedalPicture());
        GameObject& button = *picture.gameObject().parent();
        // The component goes on the button before the click is wired, as the handler needs a Ref
        // to it.
        auto& show = button.AddComponent<ShowAchievements>();
        button.GetComponent<engine::Button>()->onClick.Add([a = Ref<ShowAchievements>(show)] {
            if (auto* p = a.Get()) p->ShowAchievementsNow();
        });
    }
    // Rate: the store page, from the tenth start on; until then its slot is off and the
    // row closes up.
    if (engine::RectTransform* slot = areas.serviceSlots[3]) {
        // The delay works on the slot, and the button hangs one level further down, on a holder.
        // Switching the slot off therefore takes holder, store component and button with it.
        slot->gameObject().AddComponent<RateAppButtonDelayed>();
        GameObject& holder = AddRect(world, "RateButtonHolder", slot->gameObject(), {0, 0}, menu_layout::kServiceSlotSize)
                                 .gameObject();
        auto& store = holder.AddComponent<ShowStoreWebsite>();
        AddPictureButton(world, holder, "RateButton",
                         [s = Ref<ShowStoreWebsite>(store)] {
                             if (auto* p = s.Get()) p->ShowWebsite();
                         },
                         menu_layout::kServiceSlotSize)
            .SetSprite(StarPicture());
    }
    // Nothing extra to hide for the picture: the list is empty, so the share button hides just
    // itself. The headline is made from the best score at that time.
    if (engine::RectTransform* slot = areas.serviceSlots[4])
        AddShareButton(world, slot->gameObject(), "ShareButton", slotSize, {}, [&world] { return MenuShareHeadline(world); });
    if (areas.panels) {
        AddServicePanels(world, *areas.panels, social);
        // Has to follow AddServicePanels, which is what sets firstStartCanvas; before that there
        // would be no invitation to hand to the layout.
        areas.invitation = social.firstStartCanvas.Get();
        AddSharePanel(world, *areas.panels);
        AddRatePanel(world, *areas.panels);
    }
}

// Adds the services to the game scene: two icon buttons on the score card, and the leaderboard,
// share and rate panels on the canvas. The score card is looked up by name and so has to be built
// before this is called; without it the two buttons are left out and the panels still come.
void AddGameServices(World& world, GameObject& canvas, GameObject& scorePanel) {
    AddServiceManagers(world);
    // On the score card, beside the best score: the board this game was reported to.
    if (GameObject* card = world.Find("ScoreCard")) {
        auto& picture = AddPictureButton(world, *card, "ScoreLeaderboardButton", {}, {130, 130});
        picture.SetSprite(PodiumPicture());
        GameObject& button = *picture.gameObject().parent();
        // The share button below gets the mirrored place at -330, so the two stand left and right
        // of the card's middle at the same height.
        button.GetComponent<engine::RectTransform>()->SetAnchoredPosition({330, -115});
        // The board is named here, unlike on the menu's button, which leaves the ID at its
        // default. It is the same one NameTheBoard gives to a ScoreManager that has none.
        button.AddComponent<LeaderboardsGeneralButton>().leaderboardID = kMainBoard;
        // The shared picture shows the score card without its two icon buttons.
        const std::int32_t bestBefore = world.prefs().GetInt(ScoreManager::kHighscoreKey, 0);
        // `bestBefore` is read while the scene is being built and captured by value. Read at the
        // time of the share, the preference could already hold this game's score, and a new best
        // would no longer look like one.
        AddShareButton(world, *card, "ScoreShareButton", {130, 130}, {&button},
                       [&world, bestBefore] { return GameShareHeadline(world, bestBefore); })
            .GetComponent<engine::RectTransform>()
            ->SetAnchoredPosition({-330, -115});
    }
    // No invitation or failure panel here: nothing may stand between the player and
    // the field. The menu shows them.
    AddLeaderboardPanel(world, canvas);
    AddSharePanel(world, canvas);
    AddRatePanel(world, canvas);
    // The rate question is asked when the score panel flies in, so not during play. A score panel
    // without a MenuPanelFlyIn does not ask.
    if (auto* fly = scorePanel.GetComponent<MenuPanelFlyIn>())
        fly->methodsOnMoveIn.Add([&world] {
            // The manager is looked up when the panel moves and tested, so nothing happens when
            // the world has none by then.
            if (auto* m = world.Instance<RateAppPanelManager>()) m->CheckShowPanel();
        });
}

} // namespace bulwark::content
