#pragma once
// Shared rig for the game's audio components: a world with the loopback output, stereo
// clips of a constant level (stereo reaches the output unpanned, so a level reads back
// as itself), and readings of the rendered capture.
#include "audio/MusicManager.h"
#include "audio/MusicPlaylist.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "tests/TestWorld.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace bulwark::test {

inline constexpr int kRate = 48000;

// Both channels at `level` for `seconds`.
inline std::shared_ptr<engine::AudioClip> LevelClip(std::string name, float level, double seconds) {
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    return engine::AudioClip::FromFloat(std::move(name), 2, kRate, std::vector<float>(frames * 2, level));
}

// Mean of the left channel over [from, to) seconds of the capture.
inline float LevelAt(std::span<const float> capture, double from, double to) {
    const auto a = static_cast<std::size_t>(from * kRate), b = static_cast<std::size_t>(to * kRate);
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = a; i < b && 2 * i < capture.size(); ++i, ++n) sum += capture[2 * i];
    return n ? static_cast<float>(sum / static_cast<double>(n)) : 0.0f;
}

// The tracks heard, in order: each run of one level (in steps of `unit`) that lasts at
// least `minRun` samples, silence separating two plays of the same level.
inline std::vector<int> HeardTracks(std::span<const float> capture, float unit = 0.1f, std::size_t minRun = 200) {
    std::vector<int> runs;  // levels of the runs, 0 for silence
    int current = -1;
    std::size_t length = 0;
    auto close = [&] {
        if (current >= 0 && length >= minRun && (runs.empty() || runs.back() != current)) runs.push_back(current);
    };
    for (std::size_t i = 0; 2 * i < capture.size(); ++i) {
        const int level = static_cast<int>(std::lround(capture[2 * i] / unit));
        if (level == current) {
            ++length;
            continue;
        }
        close();
        current = level;
        length = 1;
    }
    close();
    std::vector<int> tracks;
    for (int r : runs)
        if (r != 0) tracks.push_back(r);
    return tracks;
}

// Scripted integer draws on one stream (float draws in the middle), restored on destruction.
class ScriptedDraws : public engine::Random::Source {
public:
    ScriptedDraws(engine::Random& stream, std::deque<int> ints) : stream_(stream), ints_(std::move(ints)) {
        stream_.SetSource(this);
    }
    ~ScriptedDraws() override { stream_.SetSource(nullptr); }
    int Range(int min, int /*max*/) override {
        if (ints_.empty()) return min;
        const int v = ints_.front();
        ints_.pop_front();
        return v;
    }
    float Range(float min, float max) override { return min + (max - min) * 0.5f; }

private:
    engine::Random& stream_;
    std::deque<int> ints_;
};

struct AudioRig {
    explicit AudioRig(engine::AudioMode mode = engine::AudioMode::Loopback, bool withSystem = true) {
        if (withSystem) audio = &t.world.AddSystem<engine::AudioSystem>(mode);
    }

    // The music manager's object, as the scenes make it: an AudioSource beside it.
    MusicManager& Manager(std::string name = "MusicManager") {
        auto& o = t.world.CreateObject(std::move(name));
        o.AddComponent<engine::AudioSource>();
        return o.AddComponent<MusicManager>();
    }
    MusicPlaylist& Playlist(engine::GameObject& o, std::vector<std::shared_ptr<engine::AudioClip>> clips,
                            const std::function<void(MusicPlaylist&)>& setup = {}) {
        auto& list = o.AddComponent<MusicPlaylist>();
        list.MusicList = std::move(clips);
        if (setup) setup(list);
        return list;
    }
    MusicPlaylist& Playlist(std::string name, std::vector<std::shared_ptr<engine::AudioClip>> clips,
                            const std::function<void(MusicPlaylist&)>& setup = {}) {
        return Playlist(t.world.CreateObject(std::move(name)), std::move(clips), setup);
    }
    std::span<const float> Rendered() const { return audio->RenderedSamples(); }

    engine::LogCapture log;
    TestWorld t;
    engine::AudioSystem* audio = nullptr;
};

} // namespace bulwark::test
