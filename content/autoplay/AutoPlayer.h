#pragma once
// Headless autoplay: plays N games of the "Game" scene through the real input path and
// writes one line per game and a summary.
//
// The frame loop calls Feed() before each frame (after the input's BeginFrame). In the
// aiming state it picks a target by its policy (Policy below), presses the pointer a
// little way out from the fortress toward it, drags onto the target in window pixels
// (the game turns them into field points through its camera), waits until the cannon
// points there and releases. After a game over it shows the result for a moment and reloads the scene,
// until every game is played. The player's jitter comes from a stream of its own, seeded
// afresh for every game from that game's rules seed, the game's from the world's rules
// stream, and time only from the frames it is fed: a game plays the same whether it is
// one of a run in one World or played alone in a World of its own (parallel autoplay),
// and `--seed` with a game's seed plays that game again as game 1.
//
// What the game puts over the field (the full-screen ad, a rewarded video, the rate
// prompt, the bonus-ball offer) it answers as a player would before it aims again: it
// waits until the answering button can be pressed and has come to rest on top, then
// taps it (close, skip, later, no thanks).
//
// A game that runs longer than maxFramesPerGame, or a volley longer than
// maxFramesPerVolley, is cut off and counted as stuck (Stuck()).
#include "content/autoplay/ShotPlanner.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Signal.h"

#include <cstdint>

#include <string>
#include <string_view>
#include <vector>

namespace bulwark {
class GameStateManager;
}

namespace bulwark::engine {
class Input;
class World;
} // namespace bulwark::engine

namespace bulwark::content {

class AutoPlayer {
public:
    // How it picks the volley's direction.
    //  aimed:  plays each direction out on a model of the field (ShotPlanner) and fires
    //          where the fewest and weakest threats are left, the nearest to the save
    //          zone weighing most; bank shots off the blocks come with the model.
    //  simple: straight at one object, the closest to the save zone, weaker ones and
    //          pickups preferred, with a little seeded jitter.
    enum class Policy { Aimed, Simple };
    static bool ParsePolicy(std::string_view name, Policy& policy);

    struct Settings {
        Policy policy = Policy::Aimed;
        long maxFramesPerGame = 2'000'000;
        long maxFramesPerVolley = 60L * 60 * 10;  // ten minutes at 60 frames per second
        // A game that reaches this many volleys is ended by the player (0: play to the end).
        int maxTurnsPerGame = 0;
        int gameOverFrames = 60;  // frames a finished game stays on screen
        int firstGame = 0;        // the run's number (from 0) of the first game played here
    };

    // What one game came to, for its line and the balance figures.
    struct GameRecord {
        int game = 0;               // numbered from 1 in the run
        std::uint64_t seed = 0;     // the rules' seed of the game
        int score = 0;
        int turns = 0;              // volleys fired
        int highestWaveHealth = 0;
        int balls = 0;              // the volley's size at the end
        int blocksDestroyed = 0;
        double volleyMean = 0;      // balls fired per volley
        int volleyMax = 0;
        double gameSeconds = 0;     // scaled time from the game's start to its end
        std::string note;           // why the player ended it; empty when the game did
    };
    // "game K: score S, turns T, highest wave health H, balls B[ (note)]"
    static std::string Line(const GameRecord& game);
    // "autoplay: N games, mean score M, best B, mean turns T"
    static std::string Summary(const std::vector<GameRecord>& games);
    // The balance figures as CSV (scripts/balance-report.py reads them): the header line
    // and one game's row, without line ends.
    static std::string CsvHeader();
    static std::string CsvRow(const GameRecord& game);

    explicit AutoPlayer(int games);
    AutoPlayer(int games, Settings settings);

    void Feed(engine::World& world, engine::Input& input);

    bool Done() const { return done_; }
    // "game K: score S, turns T, highest wave health H, balls B" per game, then
    // "autoplay: N games, mean score M, best B, mean turns T".
    const std::vector<std::string>& Lines() const { return lines_; }
    const std::vector<GameRecord>& Games() const { return played_; }
    bool Stuck() const { return stuck_; }
    int GamesPlayed() const { return static_cast<int>(played_.size()); }
    long LongestVolleyFrames() const { return longestVolley_; }

private:
    enum class Aim { Idle, Dragging, Released, Answering };

    void BeginGame(engine::World& world, GameStateManager* gsm);
    void EndGame(engine::World& world, const char* note);
    void Steer(engine::World& world, engine::Input& input);
    // True while something stands over the field; presses its answer once it is live.
    bool Answer(engine::World& world, engine::Input& input);
    engine::Vec2 ChooseTarget(const engine::World& world);
    engine::Vec2 AimedTarget(const engine::World& world);

    int games_;
    Settings settings_;
    engine::Random random_;
    std::vector<std::string> lines_;
    std::vector<GameRecord> played_;
    engine::ScopedConnection blockDestroyed_, ballFired_;
    bool done_ = false;
    bool stuck_ = false;
    bool loadRequested_ = false;

    // the game in play
    engine::Ref<GameStateManager> gsm_;
    long frameInGame_ = 0;
    int turns_ = 0;
    int highestWave_ = 0;
    std::uint64_t gameSeed_ = 0;
    int blocksDestroyed_ = 0;
    int ballsFired_ = 0;       // in all volleys of the game
    int volleyBalls_ = 0;      // in the volley in flight
    int volleyMax_ = 0;
    double startTime_ = 0;     // scaled, when the game began
    int lastState_ = -1;
    bool ended_ = false;
    int endWait_ = 0;
    long volleyFrames_ = 0;
    long longestVolley_ = 0;

    // the aim in progress
    Aim aim_ = Aim::Idle;
    engine::Vec2 target_{0, 1};
    engine::Vec2 dragFrom_{0, 0};  // window pixels
    int holdFrames_ = 0;
    engine::RectF answerSeen_{};  // where the answering button was last frame
    std::vector<ShotPlanner::Object> planned_;  // the field as the aimed policy sees it
};

} // namespace bulwark::content
