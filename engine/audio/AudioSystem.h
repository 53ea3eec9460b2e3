#pragma once
// The world's sound: owns the output device, the mixer and the voices the AudioSources
// play on. The app adds it (world.AddSystem<AudioSystem>(mode)); sources find it with
// world().GetSystem<AudioSystem>().
//
// Each frame, in EndOfFrame, it applies listener volume and mixer changes, moves the
// audio clock on by the frame's unscaled time and frees the voices whose clips ended.
// The clock is sample-exact: a frame renders floor(total time × rate) minus what was
// rendered before, so the fractional remainder carries over and playback positions
// follow simulated time exactly, whatever the frame time. In loopback mode the rendered
// samples (interleaved stereo float) are kept in a bounded capture (the last
// captureSeconds, 10 s unless changed) that tests read and clear.
//
// Voices: a fixed pool (64 on OpenAL). A one-shot that finds no free voice takes the
// oldest one-shot's; a main clip that finds none is dropped with one warning. One clip
// sounds as at most maxCopiesPerClip one-shots at once (hits in a busy volley): a further
// copy takes the place of the oldest.
//
// A clip whose samples are still being made (a deferred clip) does not stall the frame
// on a device that plays it: its voice counts as playing from where it was asked to
// start, the samples are made on a worker thread, and it sounds from that point once
// they are there. The loopback output waits for them instead (setWaitForClips), so
// what it renders never depends on a worker's speed.
//
// An output tap, when set, receives every block the loopback device renders (after the
// limiter, interleaved stereo), for writing the run's sound to a file.
// Main thread only; nothing here allocates per frame.
#include "engine/SlotPool.h"
#include "engine/WorldSystem.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <thread>
#include <vector>

namespace bulwark::engine {

class AudioClip;
class AudioSource;

class AudioSystem : public WorldSystem {
public:
    static constexpr double kDefaultCaptureSeconds = 10.0;
    static constexpr int kDefaultMaxCopiesPerClip = 4;
    using OutputTap = std::function<void(std::span<const float> samples)>;

    explicit AudioSystem(AudioMode mode = AudioMode::Loopback, int sampleRate = AudioDevice::kDefaultSampleRate);
    ~AudioSystem() override;

    // The mode in effect: the one asked for, or None after a fallback.
    AudioMode mode() const { return device_->mode(); }
    // Replaces the output; everything playing stops.
    void SetMode(AudioMode mode);
    int sampleRate() const { return device_->sampleRate(); }
    AudioMixer& mixer() { return mixer_; }
    const AudioMixer& mixer() const { return mixer_; }
    // The listener volume of this world's output (AudioListener::SetVolume), in [0, 1].
    float listenerVolume() const { return listenerVolume_; }
    void SetListenerVolume(float volume) { listenerVolume_ = volume; }

    // Moves the audio clock on; EndOfFrame calls it with the unscaled frame time.
    void Advance(double seconds);
    long long renderedFrames() const { return renderedTotal_; }
    // Loopback capture: interleaved stereo, oldest first.
    std::span<const float> RenderedSamples() const { return capture_; }
    void ClearRendered() { capture_.clear(); }
    void SetCaptureSeconds(double seconds);

    int maxCopiesPerClip() const { return maxCopies_; }
    void SetMaxCopiesPerClip(int copies) { maxCopies_ = std::max(1, copies); }
    // Whether a voice waits for its clip's samples instead of making them at once; set
    // when the output opens, on for the sound card only.
    bool waitForClips() const { return waitForClips_; }
    void SetWaitForClips(bool wait) { waitForClips_ = wait; }
    // An empty tap removes it.
    void SetOutputTap(OutputTap tap) { tap_ = std::move(tap); }

    int busyVoices() const;
    int voiceCount() const { return static_cast<int>(voices_.size()); }

    void EndOfFrame(World&) override;
    void OnApplicationPause(World&, bool paused) override;
    void OnComponentDestroyed(Component& component) override;

private:
    friend class AudioSource;
    struct Voice {
        AudioSource* owner = nullptr;  // null when free
        std::shared_ptr<AudioClip> clip;
        float scale = 1.0f;            // one-shot volume scale
        bool oneShot = false;
        std::uint64_t order = 0;       // start order, for stealing the oldest
        bool waiting = false;          // its clip is being made; not on the device yet
        bool waitPaused = false;
        double waitFrom = 0.0;         // where it starts, seconds
    };

    void OpenDevice(AudioMode mode, int sampleRate);
    void StopEverything();
    void Release(int voice);
    void Reap();
    void StartVoice(int voice, double fromSeconds);  // on the device, or waiting for the clip
    void StartReadyVoices();
    void PrepareInBackground(const std::shared_ptr<AudioClip>& clip);
    VoiceState StateOf(int voice) const;  // the device's, or that of a waiting voice
    int FreeVoice(bool forOneShot);
    int MainIndex(const AudioSource& source) const;  // -1 when it holds none
    // The voice of the oldest sounding one-shot of `clip` once it has maxCopies_ of them, else -1.
    int CopyToReplace(const AudioClip* clip) const;
    VoiceParams ParamsFor(AudioSource& source, const Voice& voice);
    int GroupOf(AudioSource& source);

    // Used by AudioSource.
    void PlayMain(AudioSource& source);
    void PlayOneShot(AudioSource& source, const std::shared_ptr<AudioClip>& clip, float scale);
    void StopSource(AudioSource& source, bool mainOnly);
    void PauseSource(AudioSource& source, bool paused);
    void Refresh(AudioSource& source);
    VoiceState MainState(const AudioSource& source) const;
    double MainOffset(const AudioSource& source) const;
    long long MainOffsetFrames(const AudioSource& source) const;
    void SetMainOffset(AudioSource& source, double seconds);

    std::unique_ptr<AudioDevice> device_;
    AudioMixer mixer_;
    SlotPool<Voice> voices_;  // slot index = device voice; owner set exactly on live slots
    std::uint64_t nextOrder_ = 1;
    bool warnedFull_ = false;
    int maxCopies_ = kDefaultMaxCopiesPerClip;
    OutputTap tap_;
    float listenerVolume_ = 1.0f;
    float appliedListener_ = -1.0f;
    unsigned appliedMixer_ = ~0u;
    double elapsed_ = 0.0;       // seconds the clock was moved on
    long long renderedTotal_ = 0;
    bool waitForClips_ = false;
    std::vector<std::weak_ptr<AudioClip>> preparing_;  // clips handed to a worker, once each
    std::vector<std::thread> preparers_;
    std::vector<float> scratch_;
    std::vector<float> capture_;
    std::size_t captureCapacity_ = 0;  // floats
};

} // namespace bulwark::engine
