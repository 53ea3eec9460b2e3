#pragma once
// The daily challenge: the day's board, the same for every player. A persistent
// singleton (made by the main menu).
//
// Play() starts today's game: "today" is the UTC day of the world's clock (`--now` sets
// it), so every player on Earth shares one board at a time. A game of the day has its
// rules seeded from the day alone (SeedOf) and reports its score to the board
// "daily-YYYY-MM-DD" through the game service. Restarting it plays the same day again;
// Leave() (PLAY on the menu) makes the next game an ordinary one again. A saved daily
// game resumes as one: its board comes back with the save. A game of the day offers and
// takes no bonus balls, which would make the board uneven.
#include "engine/Component.h"
#include "engine/Signal.h"
#include "engine/services/Clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bulwark::content {

class DailyChallenge : public engine::Component {
public:
    static constexpr std::string_view kBoardPrefix = "daily-";

    // Days since 1970-01-01 of the UTC day that `utc` falls in.
    static std::int64_t DayOf(engine::Clock::TimePoint utc);
    // "YYYY-MM-DD" of a day number.
    static std::string DateOf(std::int64_t day);
    static std::string BoardOf(std::int64_t day) { return std::string(kBoardPrefix) + DateOf(day); }
    // The day of a daily board's id; nothing for any other board.
    static std::optional<std::int64_t> DayOfBoard(std::string_view board);
    // The rules seed of a day's game: the day alone decides it.
    static std::uint64_t SeedOf(std::int64_t day);

    // Plays today's board: the "Game" scene loads as the day's game.
    void Play();
    // The next game is an ordinary one.
    void Leave() { day_.reset(); }
    // The day being played; nothing for an ordinary game.
    std::optional<std::int64_t> day() const { return day_; }
    // The day of the "Game" scene being built (a resumed game's from its save) or in
    // play; nothing for an ordinary game.
    std::optional<std::int64_t> GameDay() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnGameLoaded();

    std::optional<std::int64_t> day_;
    bool owner_ = false;
    engine::ScopedConnection sceneLoaded_;
};

} // namespace bulwark::content
