#pragma once
// Where sound goes: a small voice-based output behind which the OpenAL code hides.
//
// Modes: Device (the default output device, for windowed play), Loopback (rendered on
// demand into memory, for headless runs and tests) and None (muted, no output: voices keep
// their state and playback positions are simulated). Open() never opens the default
// device unless Device is asked for; when the asked-for output cannot be opened it falls
// back to None and logs one line saying so.
//
// The device holds a fixed set of voices, made when it opens, so playing a sound never
// allocates (after a clip's first upload). Advance(frames) is the device's clock: the
// loopback device renders that many stereo frames, the silent device moves its voices on,
// the real device ignores it (its hardware clock runs by itself). Main thread only.
#include <cstdint>
#include <memory>

namespace bulwark::engine {

class AudioClip;

enum class AudioMode { Device, Loopback, None };
const char* AudioModeName(AudioMode mode);

enum class VoiceState { Stopped, Playing, Paused };

struct VoiceParams {
    float gain = 1.0f;   // linear, already including volume, mixer groups and mute
    float pitch = 1.0f;
    bool loop = false;
};

class AudioDevice {
public:
    static constexpr int kDefaultSampleRate = 48000;
    static constexpr int kChannels = 2;  // rendered output is interleaved stereo float

    static std::unique_ptr<AudioDevice> Open(AudioMode mode, int sampleRate = kDefaultSampleRate);
    // Whether this machine's OpenAL offers loopback rendering.
    static bool LoopbackAvailable();

    virtual ~AudioDevice() = default;
    virtual AudioMode mode() const = 0;
    virtual int sampleRate() const = 0;
    virtual int voiceCount() const = 0;

    // Starts `clip` on a voice from `offsetSeconds`, replacing what the voice played.
    // False when it could not start (empty clip, upload failure); the voice is stopped.
    virtual bool Start(int voice, const AudioClip& clip, double offsetSeconds, const VoiceParams& params) = 0;
    virtual void Stop(int voice) = 0;
    virtual void SetPaused(int voice, bool paused) = 0;
    virtual void SetParams(int voice, const VoiceParams& params) = 0;
    virtual VoiceState State(int voice) const = 0;
    // Playback position in the clip: seconds, and whole sample frames.
    virtual double Offset(int voice) const = 0;
    virtual long long OffsetFrames(int voice) const = 0;
    virtual void SetOffset(int voice, double seconds) = 0;
    virtual void SetListenerGain(float gain) = 0;
    // Moves the output on by `frames`; a loopback device writes frames × 2 floats to `out`.
    virtual void Advance(int frames, float* out) = 0;
    // Holds or resumes all output (the application is paused); voices keep their places.
    virtual void PauseOutput(bool /*paused*/) {}
};

namespace detail {
// A clip is going away: the device that owns its buffer (if still open) frees it.
void ReleaseDeviceBuffer(std::uint64_t device, unsigned buffer);
} // namespace detail

} // namespace bulwark::engine
