#pragma once
// Where everything goes on the main menu, in one place: features that add buttons to the
// menu (each from its own content file) put them in the areas kept for them here.
//
// Canvas units of the 1080 x 1920 reference canvas, y up, (0, 0) at its centre. Each Area
// is an empty rectangle that BuildMainMenu creates under the menu's canvas (the settings
// areas under the settings card) with the Area's name; BuildMainMenu hands them over as
// MenuAreas. Parent your widgets to the area's rectangle and keep them inside its size:
// no two areas overlap, and nothing else of the menu reaches into one. Widgets added to
// an area later draw above the menu's own widgets but below its panels.
//
//   y  960 +--------------------------------------------+
//          | [dev buttons]                   [settings] |  top bar
//      780 |              title art (TitleArea)         |
//      410 |              BEST / score                  |
//      205 |              [ PLAY or CONTINUE ]          |
//          |              [ QUIT (NEW GAME) ]           |
//     -125 |  [login][board][achieve][rate][share]      |  service row
//     -295 |  [ More games  ]      [ No ads for an hour]|
//     -430 |  [Daily challenge]   [  Statistics     ]   |  mode row
//     -570 |  [ promotion card          ]               |
//          |                                  version   |
//     -790 |             banner strip (full width)      |
//     -960 +--------------------------------------------+
//
// The promotion card is a panel (see below) but has a band of its own: it flies in
// over the menu while the player looks at it, so nothing else may lie under it.
//
// Panels that cover the menu (promotion list and single view, rate prompt, sign-in
// failure, feedback, confirmations) go under MenuAreas::panels: full-screen, drawn over
// every area; only the update notice draws above them. Decorations go under
// MenuAreas::decorations: full-screen, behind everything but the background.
#include "engine/Math.h"

#include <array>

namespace bulwark::engine {
class GameObject;
class RectTransform;
class UIImage;
class World;
} // namespace bulwark::engine

namespace bulwark::content::menu_layout {

using engine::Vec2;

struct Area {
    const char* name;
    Vec2 centre;  // offset from the parent's centre
    Vec2 size;
};

// --- top bar ---
inline constexpr Area kSettingsButton{"SettingsButtonArea", {440, 860}, {140, 140}};
// Buttons that only development runs show (the ads test button).
inline constexpr Area kDevButtons{"DevButtonsArea", {-340, 860}, {360, 120}};

// --- the menu's own content ---
inline constexpr Area kTitle{"TitleArea", {0, 600}, {1040, 360}};
inline constexpr Area kBest{"BestArea", {0, 315}, {700, 190}};
inline constexpr Area kPlay{"PlayArea", {0, 115}, {680, 180}};
inline constexpr Area kQuit{"QuitArea", {0, -45}, {680, 110}};

// --- game services: sign-in, leaderboard, achievements, rate, share (left to right) ---
// The row closes ranks over a slot that is switched off (the rate button before the
// tenth start): the slots shown stand kServiceSlotStep apart, centred in the row.
inline constexpr Area kServiceRow{"ServiceRow", {0, -205}, {1000, 160}};
inline constexpr Vec2 kServiceSlotSize{150, 150};
inline constexpr float kServiceSlotStep = 190;
inline constexpr std::array<Area, 5> kServiceSlots{{
    {"LoginSlot", {-2 * kServiceSlotStep, 0}, kServiceSlotSize},
    {"LeaderboardSlot", {-kServiceSlotStep, 0}, kServiceSlotSize},
    {"AchievementsSlot", {0, 0}, kServiceSlotSize},
    {"RateSlot", {kServiceSlotStep, 0}, kServiceSlotSize},
    {"ShareSlot", {2 * kServiceSlotStep, 0}, kServiceSlotSize},
}};  // centres relative to kServiceRow, all five shown

// --- promotion and ads, side by side under the service row ---
inline constexpr Area kMoreGames{"MoreGamesArea", {-250, -355}, {460, 120}};
inline constexpr Area kNoAds{"NoAdsArea", {250, -355}, {460, 120}};

// --- other ways to play, under those: the day's board and the player's statistics ---
inline constexpr Area kModeRow{"ModeRow", {0, -490}, {1000, 120}};
inline constexpr std::array<Area, 2> kModeSlots{{
    {"DailySlot", {-250, 0}, {460, 120}},
    {"StatsSlot", {250, 0}, {460, 120}},
}};  // centres relative to kModeRow

// --- the promotion's single-view card, between the mode row and the banner ---
inline constexpr Area kPromotionCard{"SinglePromotionArea", {-90, -665}, {800, 190}};

// --- bottom ---
inline constexpr Area kVersion{"VersionArea", {420, -760}, {200, 60}};
// The menu's banner: the whole width, room for a standard 320 x 50 banner scaled to it.
inline constexpr Area kBanner{"BannerArea", {0, -875}, {1080, 170}};

// --- the settings panel: a card that flies in from the left over the menu ---
inline constexpr Vec2 kSettingsCardSize{880, 1320};
// Offsets from the card's centre.
inline constexpr Area kSettingsSwitches{"SettingsSwitchRow", {0, 300}, {760, 250}};
// Slots of the switch row (relative to kSettingsSwitches): sound, music, screen shake.
inline constexpr Vec2 kSwitchSlotSize{200, 250};
inline constexpr std::array<Area, 3> kSwitchSlots{{
    {"SoundSwitchSlot", {-250, 0}, kSwitchSlotSize},
    {"MusicSwitchSlot", {0, 0}, kSwitchSlotSize},
    {"ShakeSwitchSlot", {250, 0}, kSwitchSlotSize},
}};
inline constexpr Area kFeedback{"FeedbackArea", {0, 20}, {640, 140}};
inline constexpr Area kResetData{"ResetDataArea", {0, -160}, {640, 140}};
inline constexpr Area kSettingsClose{"SettingsCloseArea", {0, -480}, {560, 150}};

} // namespace bulwark::content::menu_layout

namespace bulwark::content {

// The main menu's areas as BuildMainMenu made them, for the content files that fill them.
struct MenuAreas {
    engine::RectTransform* settingsButton = nullptr;
    engine::RectTransform* devButtons = nullptr;
    engine::RectTransform* title = nullptr;
    engine::RectTransform* serviceRow = nullptr;
    // login, leaderboard, achievements, rate, share
    std::array<engine::RectTransform*, 5> serviceSlots{};
    engine::RectTransform* moreGames = nullptr;
    engine::RectTransform* noAds = nullptr;
    engine::RectTransform* banner = nullptr;
    engine::RectTransform* feedback = nullptr;   // on the settings card
    engine::RectTransform* resetData = nullptr;  // on the settings card
    engine::GameObject* decorations = nullptr;   // full-screen, behind the menu
    engine::UIImage* background = nullptr;       // the opaque backdrop under everything
    engine::GameObject* panels = nullptr;        // full-screen, over the menu
    engine::GameObject* invitation = nullptr;    // the first-start sign-in card (under panels)
};

// An empty rectangle for `area` under `parent`.
engine::RectTransform& AddArea(engine::World& world, engine::GameObject& parent, const menu_layout::Area& area);

} // namespace bulwark::content
