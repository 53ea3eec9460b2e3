#pragma once
// Parallel autoplay: the games of a run on several worker threads, each game in a World
// of its own, handed back in the order of the games.
//
// Game i of the run is played in a fresh World that makeWorld builds (services, systems,
// scenes, seeded with the run's seed) on a worker thread; the pool starts it at the run's
// game i (RandomStreams::SetNextGame), gives it a memory copy of the preferences the run
// began on, loads firstScene and lets an AutoPlayer play that one game at fixed 1/60 s
// frames, recording it and the preference writes it makes. A game thus depends on the
// run's seed, its number and those preferences alone, never on the games played before
// it or beside it: any number of jobs plays the same games.
//
// Run() calls take() on the calling thread, once per game, in the order of the games
// (which is where the game's preference writes go to the player's file); take()
// returning false stops the run (games in flight finish and are dropped). Workers
// touch only their own World; makeWorld is called on worker threads, so what it shares
// with others (the log, files of the data folder) must be safe for that. Workers run at
// most a bounded number of games ahead of the one take() waits for.
#include "common/ReplayFile.h"
#include "content/autoplay/AutoPlayer.h"
#include "engine/PreferenceStore.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bulwark::engine {
class World;
}

namespace bulwark::content {

class AutoplayPool {
public:
    struct PlayedGame {
        AutoPlayer::GameRecord record;
        std::optional<Replay> replay;  // none when the game was cut off
        engine::PreferenceStore::WriteLog writes;
        bool stuck = false;  // the game or a volley ran into its frame cap
    };
    struct Plan {
        int games = -1;  // below 0: endless (until take() says stop)
        int jobs = 1;    // below 1 counts as 1
        AutoPlayer::Settings player;
        std::string firstScene;
        std::vector<std::uint8_t> preferences;  // PreferenceStore::Snapshot() of the player's
    };
    // A World to play one game in and what the worker does with it: after each frame, with
    // the game's replay when the game has ended, and last, before the World goes.
    struct GameWorld {
        std::unique_ptr<engine::World> world;
        std::function<void(float dt)> afterFrame;
        std::function<void(const Replay&)> gameOver;
        std::function<void()> beforeEnd;
    };
    using MakeWorld = std::function<GameWorld()>;
    using Take = std::function<bool(PlayedGame&)>;

    static void Run(const Plan& plan, const MakeWorld& makeWorld, const Take& take);

    // Game `index` of a run (from 0) in a World of its own; what the workers do.
    static PlayedGame PlayOne(int index, const Plan& plan, const MakeWorld& makeWorld);
};

} // namespace bulwark::content
