/*
 * Wraps synthesised samples in audio clips and picks the right one for a hit. The constructor
 * renders the effects straight away, but a song is handed over only as a length and a callback
 * that renders it later. PrepareMusicInBackground walks those same clips on a worker thread and
 * the destructor waits for it, so the clip lists must not change once it has started.
 */
#include "content/sounds/GameSounds.h"

#include "content/sounds/EffectSynth.h"
#include "content/sounds/Synth.h"

#include <algorithm>
#include <bit>

namespace bulwark::content {

using engine::AudioClip;

namespace {

std::shared_ptr<AudioClip> Effect(std::string name, std::vector<float> samples) {
    return AudioClip::FromFloat(std::move(name), 1, synth::kRate, std::move(samples));
}

// The callback keeps its own copy of the plan, because the vectors from MenuPlans and GamePlans
// are gone once the constructor ends.
std::shared_ptr<AudioClip> Track(const SongPlan& plan) {
    return AudioClip::Deferred(plan.name, 1, synth::kRate, SongFrames(plan), AudioClip::Format::Int16,
                               [plan](std::span<float> out) { RenderSong(plan, out); });
}

} // namespace

std::vector<SongPlan> GameSounds::MenuPlans() {
    SongPlan menu;
    menu.name = "music_menu";
    menu.bpm = 96;
    menu.bars = 20;
    menu.root = 53;  // F major: I V vi IV, with sevenths
    menu.minor = false;
    menu.progression = {0, 4, 5, 3};
    menu.sevenths = true;
    menu.energy = 0.3f;
    menu.introBars = 2;
    menu.seed = 11;
    return {menu};
}

std::vector<SongPlan> GameSounds::GamePlans() {
    SongPlan drive;
    drive.name = "music_game_1";
    drive.bpm = 124;
    drive.bars = 32;
    drive.root = 52;  // E minor: i VI III VII
    drive.minor = true;
    drive.progression = {0, 5, 2, 6};
    drive.energy = 0.85f;
    drive.introBars = 4;
    // Sections start at bars 4, 12 and 20, so bars 18 and 19 close the second one and the beat
    // returns with the crash at bar 20.
    drive.breakdownBar = 18;
    drive.seed = 23;

    SongPlan tense;
    tense.name = "music_game_2";
    tense.bpm = 112;
    tense.bars = 24;
    tense.root = 57;  // A minor: i iv VII III | i iv v i
    tense.minor = true;
    tense.progression = {0, 3, 6, 2, 0, 3, 4, 0};
    tense.energy = 0.65f;
    tense.introBars = 2;
    tense.seed = 37;
    return {drive, tense};
}

GameSounds::GameSounds(bool musicInBackground) {
    for (int tier = 0; tier < kBlockHitTiers; ++tier)
        blockHits.push_back(Effect("block_hit_" + std::to_string(tier + 1), MakeBlockHit(tier)));
    shot = Effect("shot", MakeShot());
    pickup = Effect("pickup", MakePickup());
    gameOver = Effect("game_over", MakeGameOver());
    buttonClick = Effect("button_click", MakeButtonClick());
    for (const SongPlan& plan : MenuPlans()) menuTracks.push_back(Track(plan));
    for (const SongPlan& plan : GamePlans()) gameTracks.push_back(Track(plan));
    if (musicInBackground) PrepareMusicInBackground();
}

void GameSounds::PrepareMusicInBackground() const {
    std::call_once(workerStarted_, [this] {
        std::vector<const AudioClip*> order;
        for (const auto& c : menuTracks) order.push_back(c.get());
        for (const auto& c : gameTracks) order.push_back(c.get());
        // The clips outlive the worker: the destructor joins it before they go.
        worker_ = std::thread([order = std::move(order)] {
            for (const AudioClip* clip : order) clip->Prepare();
        });
    });
}

GameSounds::~GameSounds() {
    // A worker that was never started is not joinable; destroying a thread that still is would
    // terminate the program.
    if (worker_.joinable()) worker_.join();
}

const GameSounds& GameSounds::Get() {
    // Made on demand: a run without sound never synthesises the music.
    static const GameSounds sounds(false);
    return sounds;
}

const std::shared_ptr<AudioClip>& GameSounds::BlockHit(int strength) const {
    // bit_width turns doublings into tiers: 1 gives 0, 5 gives 2, 200 gives 7. Zero and negatives
    // count as 1, and 1000 would give 9 but stops at the last tier.
    const unsigned s = static_cast<unsigned>(std::max(strength, 1));
    const int tier = std::min(static_cast<int>(std::bit_width(s)) - 1, static_cast<int>(blockHits.size()) - 1);
    return blockHits[static_cast<std::size_t>(tier)];
}

} // namespace bulwark::content
