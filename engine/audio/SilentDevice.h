#pragma once
// The output of a machine without sound: nothing is heard, but every voice keeps its
// state and its playback position moves on with Advance() exactly as a loopback device
// would play it (pitch and the clip's sample rate included, loops wrapping), so game code
// that waits for a clip to end behaves the same with or without sound.
#include "engine/audio/AudioDevice.h"

#include <vector>

namespace bulwark::engine {

class SilentDevice final : public AudioDevice {
public:
    static constexpr int kVoices = 64;

    explicit SilentDevice(int sampleRate = kDefaultSampleRate);

    AudioMode mode() const override { return AudioMode::None; }
    int sampleRate() const override { return rate_; }
    int voiceCount() const override { return kVoices; }
    bool Start(int voice, const AudioClip& clip, double offsetSeconds, const VoiceParams& params) override;
    void Stop(int voice) override;
    void SetPaused(int voice, bool paused) override;
    void SetParams(int voice, const VoiceParams& params) override;
    VoiceState State(int voice) const override { return voices_[voice].state; }
    double Offset(int voice) const override;
    long long OffsetFrames(int voice) const override;
    void SetOffset(int voice, double seconds) override;
    void SetListenerGain(float) override {}
    void Advance(int frames, float* out) override;

private:
    struct Voice {
        VoiceState state = VoiceState::Stopped;
        double position = 0;  // in clip frames
        double frames = 0;    // clip length in frames
        double clipRate = 1;
        float pitch = 1;
        bool loop = false;
    };
    int rate_;
    std::vector<Voice> voices_;
};

} // namespace bulwark::engine
