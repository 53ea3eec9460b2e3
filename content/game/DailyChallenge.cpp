/*
 * Turns a day number into a date, a board id and a seed, and applies them to the game scene. Play
 * records the day and loads the scene; the SceneLoaded handler then seeds the world's random
 * numbers and sets the score's board. A pending saved game takes precedence over the recorded day,
 * and its board id alone tells which day it belongs to.
 */
#include "content/game/DailyChallenge.h"

#include "content/game/GameSaver.h"
#include "content/game/GameScene.h"
#include "content/services/ServicesContent.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/ui/UIText.h"
#include "game/ScoreManager.h"

#include <charconv>
#include <chrono>
#include <cstdio>

namespace bulwark::content {

namespace {
// The family the days' seeds come from: no run seed or game number reaches it.
constexpr std::uint64_t kDailyFamily = 0x4441494C59ull;  // "DAILY"
} // namespace

std::int64_t DailyChallenge::DayOf(engine::Clock::TimePoint utc) {
    // Floor rather than truncation keeps times before 1970 on their own day: an hour before the
    // epoch is day -1, not 0.
    return std::chrono::floor<std::chrono::days>(utc).time_since_epoch().count();
}

std::string DailyChallenge::DateOf(std::int64_t day) {
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{day}}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

std::optional<std::int64_t> DailyChallenge::DayOfBoard(std::string_view board) {
    // The exact length is settled first, because the fixed positions read below rely on ten
    // characters after the prefix.
    if (board.size() != kBoardPrefix.size() + 10 || board.substr(0, kBoardPrefix.size()) != kBoardPrefix)
        return std::nullopt;
    const std::string_view date = board.substr(kBoardPrefix.size());
    int y = 0;
    unsigned m = 0, d = 0;
    auto number = [&date](std::size_t at, std::size_t len, auto& out) {
        const char* first = date.data() + at;
        auto [end, ec] = std::from_chars(first, first + len, out);
        // from_chars stops quietly at the first character it can't use, so "1a" would pass as 1
        // without the check on the end.
        return ec == std::errc() && end == first + len;
    };
    if (date[4] != '-' || date[7] != '-' || !number(0, 4, y) || !number(5, 2, m) || !number(8, 2, d)) return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
    // Rejects well-formed dates that don't exist, such as 2023-02-30.
    if (!ymd.ok()) return std::nullopt;
    return std::chrono::sys_days{ymd}.time_since_epoch().count();
}

std::uint64_t DailyChallenge::SeedOf(std::int64_t day) {
    return engine::Random::DeriveSeed(kDailyFamily, static_cast<std::uint64_t>(day));
}

void DailyChallenge::Awake() { owner_ = world().ClaimPersistent(*this); }

void DailyChallenge::OnEnable() {
    // A copy that lost the claim in Awake stays unconnected, so a scene load isn't handled twice.
    if (!owner_) return;
    sceneLoaded_ = world().events().Connect<engine::SceneLoaded>([this](const engine::SceneLoaded& e) {
        if (e.name == kGameScene) OnGameLoaded();
    });
}

void DailyChallenge::OnDisable() { sceneLoaded_.Disconnect(); }

void DailyChallenge::Play() {
    // Set before the load, since both the scene's builder and OnGameLoaded read the day.
    day_ = DayOf(world().services().clock->NowUtc());
    engine::Log::Info("daily challenge: " + DateOf(*day_));
    world().LoadScene(kGameScene);
}

// A pending ordinary game yields nothing here, even if day_ still holds a day from an earlier
// challenge.
std::optional<std::int64_t> DailyChallenge::GameDay() const {
    if (const GameSaver* saver = world().Instance<GameSaver>(); saver && saver->Pending())
        return DayOfBoard(saver->Pending()->board);
    return day_;
}

void DailyChallenge::OnGameLoaded() {
    // A resumed game keeps its own board and rules; a later restart plays its day again.
    if (const GameSaver* saver = world().Instance<GameSaver>(); saver && saver->Pending()) {
        // Copied while the save is still pending; once GameSaver::Restore clears it, GameDay falls
        // back on day_.
        day_ = GameDay();
        return;
    }
    ScoreManager* score = world().Instance<ScoreManager>();
    if (!day_) {
        // Only a daily id left from an earlier game is replaced; another board's id stays.
        if (score && DayOfBoard(score->leaderboardID)) score->leaderboardID = kMainBoard;
        return;
    }
    // Nothing has drawn from the game's rules yet: the field fills its border first.
    const std::uint64_t seed = SeedOf(*day_);
    // The state comes from a fresh generator with the same seed, so each start of the day begins
    // at the same point of the sequence.
    world().random().ResumeGame(seed, engine::Random(seed).state());
    if (score) score->leaderboardID = BoardOf(*day_);
    if (engine::GameObject* label = world().Find(kDailyLabel))
        if (auto* text = label->GetComponent<engine::UIText>()) text->SetText("DAILY " + DateOf(*day_));
}

} // namespace bulwark::content
