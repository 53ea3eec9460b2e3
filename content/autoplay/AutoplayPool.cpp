/*
 * Worker threads claim game indices from a shared counter, play each through PlayOne and park the
 * result in a map keyed by index. The calling thread waits for the next index in sequence and
 * passes that game to take(). One mutex guards the map, both counters and the stop flag; one
 * condition variable announces finished games, room in the lead and the stop. Games are played and
 * take() runs with the mutex released, so neither holds up the other.
 */
#include "content/autoplay/AutoplayPool.h"

#include "content/replay/ReplayRecorder.h"
#include "engine/World.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace bulwark::content {

namespace {
constexpr float kFrame = 1.0f / 60.0f;
// How far the workers may run ahead of the game take() waits for, in games a worker:
// finished games wait in memory (with their replays) until their turn.
constexpr int kLeadPerJob = 8;
} // namespace

AutoplayPool::PlayedGame AutoplayPool::PlayOne(int index, const Plan& plan, const MakeWorld& makeWorld) {
    PlayedGame played;
    GameWorld made = makeWorld();
    engine::World& world = *made.world;
    world.prefs().OpenCopy(plan.preferences);
    world.prefs().RecordWrites(true);
    world.random().SetNextGame(index);
    AutoPlayer::Settings one = plan.player;
    one.firstGame = index;
    AutoPlayer player(1, one);
    ReplayRecorder recorder;
    if (world.LoadSceneNow(plan.firstScene)) {
        while (!world.quitRequested()) {
            world.input().BeginFrame();
            player.Feed(world, world.input());
            // Asked after Feed but before the recorder and the world step, so the pass that finds
            // the player done adds no frame to the replay.
            if (player.Done()) break;
            recorder.BeforeFrame(world, kFrame);
            world.Frame(kFrame);
            recorder.AfterFrame(world);
            if (auto game = recorder.TakeFinished()) {
                if (made.gameOver) made.gameOver(*game);
                played.replay = std::move(game);
            }
            if (made.afterFrame) made.afterFrame(kFrame);
        }
    }
    // Comes before TakeWrites, so preference writes made by this callback still reach the log
    // handed back.
    if (made.beforeEnd) made.beforeEnd();
    played.writes = world.prefs().TakeWrites();
    if (!player.Games().empty()) {
        played.record = player.Games().front();
    } else {
        played.record.game = index + 1;
        played.record.note = "cut off: the game did not start";
    }
    played.stuck = player.Stuck() || player.Games().empty();
    return played;
}

void AutoplayPool::Run(const Plan& plan, const MakeWorld& makeWorld, const Take& take) {
    const int games = plan.games;
    int jobs = std::max(plan.jobs, 1);
    if (games >= 0) jobs = std::min(jobs, std::max(games, 1));
    // With 4 jobs the lead is 32: while game 0 is awaited, games 0 to 31 may start, and game 32
    // waits until game 0 has been collected.
    const long lead = static_cast<long>(jobs) * kLeadPerJob;

    std::mutex mutex;
    std::condition_variable changed;
    std::map<long, PlayedGame> finished;  // by game index, until taken
    long nextToPlay = 0, nextToTake = 0;
    bool stop = false;

    auto work = [&] {
        for (;;) {
            long index;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || nextToPlay - nextToTake < lead; });
                if (stop || (games >= 0 && nextToPlay >= games)) return;
                index = nextToPlay++;
            }
            PlayedGame game = PlayOne(static_cast<int>(index), plan, makeWorld);
            {
                std::lock_guard lock(mutex);
                finished.emplace(index, std::move(game));
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(jobs));
    for (int j = 0; j < jobs; ++j) workers.emplace_back(work);

    for (long index = 0; games < 0 || index < games; ++index) {
        PlayedGame game;
        {
            std::unique_lock lock(mutex);
            // Waits for this very index: if game 3 finishes before game 2, it stays in the map
            // until 2 has been taken.
            changed.wait(lock, [&] { return finished.count(index) != 0; });
            auto it = finished.find(index);
            game = std::move(it->second);
            finished.erase(it);
            nextToTake = index + 1;
        }
        changed.notify_all();
        if (!take(game)) break;
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    changed.notify_all();
    // The workers use this function's locals by reference, so they must all have ended before it
    // returns.
    for (std::thread& t : workers) t.join();
}

} // namespace bulwark::content
