/*
 * Plays clips through a fixed pool of OpenAL sources, one per voice index, on the default output
 * or on an in-memory loopback renderer. OpenOpenAlDevice() opens the ALC device and context and
 * hands both to an OpenAlDevice, whose AL work starts with Bind() because AL calls act on the
 * current context. Start() gets its buffer from BufferFor(), which uploads the clip unless the
 * clip's cached buffer already carries this device's serial. ReleaseDeviceBuffer() uses the same
 * serial to find the live device that must drop a buffer. On loopback, playback moves only as
 * Advance() renders.
 */
#include "engine/audio/OpenAlDevice.h"

#include "engine/Log.h"
#include "engine/audio/AudioClip.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace bulwark::engine {

namespace {

// An upper bound, not a promise: a library that grants 32 sources gives a 32-voice device, while
// one that grants 7 is turned down by usable().
constexpr int kWantedVoices = 64;
constexpr int kMinVoices = 8;
constexpr float kMaxSourceGain = 4.0f;  // +12 dB: mixer groups may lift a source above 1
constexpr int kScratchFrames = 1024;

struct LoopbackApi {
    LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
    LPALCISRENDERFORMATSUPPORTEDSOFT formatSupported = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
    bool ok() const { return open && formatSupported && render; }
};

const LoopbackApi& Loopback() {
    // A function-local static, so the lookup runs once and later calls reuse the result.
    static const LoopbackApi api = [] {
        // Rendering into memory needs no playback backend; without this the library's first
        // call would probe the sound servers (and create their per-user files). The library
        // reads it once, at its first call, so a process that opened a real device before
        // keeps its backends.
        setenv("ALSOFT_DRIVERS", "null", 1);
        LoopbackApi a;
        // Leaves the three pointers null, which makes ok() false and OpenOpenAlDevice() report the
        // failure.
        if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) return a;
        a.open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        a.formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        a.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        return a;
    }();
    return api;
}

class OpenAlDevice;

// Open devices, for clips releasing their buffers; plain data so it outlives every static.
OpenAlDevice* g_live[8] = {};
// Serials only count up, so a clip's cached buffer from a closed device does not match a later
// device, even one allocated at the same address.
std::uint64_t g_nextSerial = 1;
ALCcontext* g_bound = nullptr;  // the context made current by us

class OpenAlDevice final : public AudioDevice {
public:
    // Takes over the device and context; the destructor closes both. Registering in g_live lets
    // ReleaseDeviceBuffer() find this object by serial.
    OpenAlDevice(ALCdevice* device, ALCcontext* context, bool loopback, int rate)
        : device_(device), context_(context), loopback_(loopback), rate_(rate), serial_(g_nextSerial++) {
        for (auto*& slot : g_live)
            if (!slot) {
                slot = this;
                break;
            }
        // The extension queries and source calls below ask the current context, so it has to be
        // bound first.
        Bind();
        float32_ = alIsExtensionPresent("AL_EXT_FLOAT32") == AL_TRUE;
        direct_ = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
        // Without this extension both pointers stay null, and Offset() and SetOffset() fall back
        // to the float calls.
        if (alIsExtensionPresent("AL_SOFT_source_latency") == AL_TRUE) {
            getSourced_ = reinterpret_cast<LPALGETSOURCEDSOFT>(alGetProcAddress("alGetSourcedSOFT"));
            sourced_ = reinterpret_cast<LPALSOURCEDSOFT>(alGetProcAddress("alSourcedSOFT"));
        }
        // Together with the relative position at the origin and the zero rolloff below, this takes
        // distance out of the mix: a voice's loudness comes from its gain and the listener gain.
        alDistanceModel(AL_NONE);
        alListenerf(AL_GAIN, 1.0f);
        sources_.reserve(kWantedVoices);
        for (int i = 0; i < kWantedVoices; ++i) {
            ALuint s = 0;
            // Drops any older error, so the check after alGenSources speaks for that call alone.
            // Sources are made one by one to keep those granted before the first refusal.
            alGetError();
            alGenSources(1, &s);
            if (alGetError() != AL_NO_ERROR) break;
            alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
            alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
            // The default maximum is 1, which would cut off the boost that Apply() lets through.
            alSourcef(s, AL_MAX_GAIN, kMaxSourceGain);
            sources_.push_back(s);
        }
        buffers_.reserve(256);
        if (loopback_) scratch_.resize(static_cast<std::size_t>(kScratchFrames) * kChannels);
    }

    // The order matters: a buffer attached to a source cannot be deleted, a context should not be
    // current when destroyed, and a device cannot close while it still has contexts or buffers.
    ~OpenAlDevice() override {
        Bind();
        for (ALuint s : sources_) {
            alSourceStop(s);
            alSourcei(s, AL_BUFFER, 0);
        }
        if (!sources_.empty()) alDeleteSources(static_cast<ALsizei>(sources_.size()), sources_.data());
        if (!buffers_.empty()) alDeleteBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
        alcMakeContextCurrent(nullptr);
        // Forgets the pointer, so a later context at the same address is not mistaken for one
        // already bound.
        g_bound = nullptr;
        alcDestroyContext(context_);
        alcCloseDevice(device_);
        for (auto*& slot : g_live)
            if (slot == this) slot = nullptr;
    }

    bool usable() const { return static_cast<int>(sources_.size()) >= kMinVoices; }
    std::uint64_t serial() const { return serial_; }

    AudioMode mode() const override { return loopback_ ? AudioMode::Loopback : AudioMode::Device; }
    int sampleRate() const override { return rate_; }
    int voiceCount() const override { return static_cast<int>(sources_.size()); }

    // Restarts the voice from scratch. The source is stopped and emptied first because a playing
    // or paused source refuses a new buffer; this also means that a failed start leaves the voice
    // silent instead of playing its former clip.
    bool Start(int voice, const AudioClip& clip, double offsetSeconds, const VoiceParams& params) override {
        Bind();
        const ALuint s = sources_[voice];
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, 0);
        if (clip.empty()) return false;
        const ALuint buffer = BufferFor(clip);
        if (buffer == 0) return false;
        alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
        // Set on each start because a source is reused: a mono clip after a stereo one must go
        // back to normal panning.
        if (direct_) alSourcei(s, AL_DIRECT_CHANNELS_SOFT, clip.channels() == 2 ? AL_TRUE : AL_FALSE);
        Apply(s, params);
        if (offsetSeconds > 0.0) SetOffset(voice, offsetSeconds);  // taken up by the play below
        alSourcePlay(s);
        return CheckError("starting a sound");
    }

    void Stop(int voice) override {
        Bind();
        alSourceStop(sources_[voice]);
        // Detaching lets the buffer be deleted later while this source sits idle.
        alSourcei(sources_[voice], AL_BUFFER, 0);
    }

    // Acts only on a matching state: alSourcePlay on a playing source would restart it from the
    // beginning, and on a stopped one would play the sound again.
    void SetPaused(int voice, bool paused) override {
        Bind();
        const ALuint s = sources_[voice];
        if (paused) {
            if (RawState(s) == AL_PLAYING) alSourcePause(s);
        } else if (RawState(s) == AL_PAUSED) {
            alSourcePlay(s);
        }
    }

    void SetParams(int voice, const VoiceParams& params) override {
        Bind();
        Apply(sources_[voice], params);
    }

    VoiceState State(int voice) const override {
        Bind();
        switch (RawState(sources_[voice])) {
        case AL_PLAYING: return VoiceState::Playing;
        case AL_PAUSED: return VoiceState::Paused;
        // Covers AL_INITIAL too, the state of a source that has not been played yet.
        default: return VoiceState::Stopped;
        }
    }

    // The double query matters for long clips: near 600 s a float steps by about 0.00006 s, nearly
    // 3 frames at 48000 Hz.
    double Offset(int voice) const override {
        Bind();
        if (getSourced_) {
            ALdouble d = 0;
            getSourced_(sources_[voice], AL_SEC_OFFSET, &d);
            return d;
        }
        ALfloat f = 0;
        alGetSourcef(sources_[voice], AL_SEC_OFFSET, &f);
        return f;
    }

    long long OffsetFrames(int voice) const override {
        Bind();
        ALint i = 0;
        alGetSourcei(sources_[voice], AL_SAMPLE_OFFSET, &i);
        return i;
    }

    void SetOffset(int voice, double seconds) override {
        Bind();
        if (sourced_) sourced_(sources_[voice], AL_SEC_OFFSET, seconds);
        else alSourcef(sources_[voice], AL_SEC_OFFSET, static_cast<float>(seconds));
        CheckError("moving a sound's position");
    }

    void SetListenerGain(float gain) override {
        Bind();
        // OpenAL rejects a negative gain, so it is raised to 0 here.
        alListenerf(AL_GAIN, std::max(0.0f, gain));
    }

    // A real device plays by its own clock, so this does nothing there. The render call names the
    // device itself and needs no bound context. A non-null out must have room for frames *
    // kChannels floats.
    void Advance(int frames, float* out) override {
        if (!loopback_ || frames <= 0) return;
        if (out) {
            Loopback().render(device_, out, frames);
            // The limiter's float output can land a rounding step past full scale.
            for (float* p = out, *end = out + static_cast<std::ptrdiff_t>(frames) * kChannels; p != end; ++p)
                *p = std::clamp(*p, -1.0f, 1.0f);
            return;
        }
        // With no output wanted, the sound is still rendered, because that is what moves the
        // voices forward. It goes through scratch_ in pieces: 2500 frames become 1024, 1024 and
        // 452.
        while (frames > 0) {
            const int n = std::min(frames, kScratchFrames);
            Loopback().render(device_, scratch_.data(), n);
            frames -= n;
        }
    }

    void PauseOutput(bool paused) override {
        if (loopback_ || alcIsExtensionPresent(device_, "ALC_SOFT_pause_device") != ALC_TRUE) return;
        const char* name = paused ? "alcDevicePauseSOFT" : "alcDeviceResumeSOFT";
        // Pause and resume share one signature, so a single pointer type serves both names.
        if (auto fn = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(device_, name))) fn(device_);
    }

    // Every source holding the buffer is stopped and emptied first, since OpenAL refuses to delete
    // an attached buffer. Erasing the id from buffers_ keeps the destructor from deleting it a
    // second time.
    void ReleaseBuffer(unsigned id) {
        Bind();
        const ALuint buffer = id;
        for (ALuint s : sources_) {
            ALint attached = 0;
            alGetSourcei(s, AL_BUFFER, &attached);
            if (static_cast<ALuint>(attached) == buffer) {
                alSourceStop(s);
                alSourcei(s, AL_BUFFER, 0);
            }
        }
        alDeleteBuffers(1, &buffer);
        std::erase(buffers_, buffer);
    }

private:
    // Skips the switch when this context is already current. It relies on g_bound, so code that
    // changes the current context must update g_bound as well.
    void Bind() const {
        if (g_bound == context_) return;
        alcMakeContextCurrent(context_);
        g_bound = context_;
    }

    // The AL_STOPPED default is what callers see if the query fails and writes nothing.
    static ALint RawState(ALuint s) {
        ALint state = AL_STOPPED;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        return state;
    }

    static void Apply(ALuint s, const VoiceParams& p) {
        alSourcef(s, AL_GAIN, std::clamp(p.gain, 0.0f, kMaxSourceGain));
        // Keeps the pitch above zero; SilentDevice uses the same floor, so both advance alike.
        alSourcef(s, AL_PITCH, std::max(p.pitch, 0.001f));
        alSourcei(s, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
    }

    // Reading the error also clears it. One warning per device is logged, and a failed upload in
    // BufferFor() uses up the same flag, so errors after it go unlogged but still return false.
    bool CheckError(const char* what) {
        const ALenum err = alGetError();
        if (err == AL_NO_ERROR) return true;
        if (!warnedError_) {
            warnedError_ = true;
            Log::Warning(std::string("audio: OpenAL error ") + std::to_string(err) + " while " + what +
                         " (further errors are not logged)");
        }
        return false;
    }

    // The clip's buffer on this device, uploading it on first use; 0 on failure.
    ALuint BufferFor(const AudioClip& clip) {
        AudioClip::DeviceBuffer& cached = clip.deviceBuffer();
        // The serial check rejects an id made by another device, where the same number could mean
        // a different buffer.
        if (cached.device == serial_) return cached.id;
        const bool stereo = clip.channels() == 2;
        // Clears older errors so that the check below concerns only alGenBuffers.
        alGetError();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR) {
            CheckError("making a sound buffer");
            return 0;
        }
        const auto bytes = [](auto span) { return static_cast<ALsizei>(span.size_bytes()); };
        // 16-bit data goes up as it is and float data too where the library takes it; otherwise
        // floats are converted. Sizes are in bytes, so 1000 stereo frames of 16 bits make 4000.
        if (clip.format() == AudioClip::Format::Int16) {
            auto data = clip.int16Data();
            alBufferData(buffer, stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, data.data(), bytes(data),
                         clip.frequency());
        } else if (float32_) {
            auto data = clip.floatData();
            alBufferData(buffer, stereo ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32, data.data(),
                         bytes(data), clip.frequency());
        } else {
            auto data = clip.floatData();
            // Clamping first keeps the cast in range: 1.0 gives 32767, -1.0 gives -32767 and 0.5
            // gives 16383, as the fraction is dropped. alBufferData copies the data, so this
            // vector may end with the block.
            std::vector<ALshort> converted(data.size());
            for (std::size_t i = 0; i < data.size(); ++i)
                converted[i] = static_cast<ALshort>(std::clamp(data[i], -1.0f, 1.0f) * 32767.0f);
            alBufferData(buffer, stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, converted.data(),
                         static_cast<ALsizei>(converted.size() * sizeof(ALshort)), clip.frequency());
        }
        if (alGetError() != AL_NO_ERROR) {
            // The cache is left untouched on failure, so the next Start() of this clip tries the
            // upload again.
            alDeleteBuffers(1, &buffer);
            if (!warnedError_) {
                warnedError_ = true;
                Log::Warning("audio: could not upload clip '" + clip.name() + "'; it plays silently");
            }
            return 0;
        }
        if (const std::size_t repaired = clip.repairedSamples())
            Log::Warning("audio clip '" + clip.name() + "': its generator wrote " + std::to_string(repaired) +
                         " samples that were NaN or outside [-1, 1]; they were repaired");
        // Recorded here so the destructor can delete it if the clip outlives the device; the
        // clip's cache is filled only once the upload has succeeded.
        buffers_.push_back(buffer);
        cached.device = serial_;
        cached.id = buffer;
        return buffer;
    }

    ALCdevice* device_;
    ALCcontext* context_;
    bool loopback_;
    int rate_;
    std::uint64_t serial_;
    bool float32_ = false;
    bool direct_ = false;
    bool warnedError_ = false;
    LPALGETSOURCEDSOFT getSourced_ = nullptr;
    LPALSOURCEDSOFT sourced_ = nullptr;
    std::vector<ALuint> sources_;
    std::vector<ALuint> buffers_;
    std::vector<float> scratch_;
};

} // namespace

// Asking already counts as the process's first OpenAL use if nothing came before it, with the
// effect on backends described in Loopback().
bool OpenAlLoopbackAvailable() { return Loopback().ok(); }

std::unique_ptr<AudioDevice> OpenOpenAlDevice(bool loopback, int sampleRate, std::string& failure) {
    ALCdevice* device = nullptr;
    // Key and value pairs ended by a single 0, as alcCreateContext expects.
    std::vector<ALCint> attrs;
    if (loopback) {
        const LoopbackApi& api = Loopback();
        if (!api.ok()) {
            failure = "this OpenAL has no loopback rendering (ALC_SOFT_loopback)";
            return nullptr;
        }
        device = api.open(nullptr);
        if (!device) {
            failure = "the loopback device did not open";
            return nullptr;
        }
        if (api.formatSupported(device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT) != ALC_TRUE) {
            alcCloseDevice(device);
            failure = "the loopback device cannot render stereo float at " + std::to_string(sampleRate) + " Hz";
            return nullptr;
        }
        // A loopback context has no hardware format to adopt, so channels and sample type must be
        // stated along with the frequency.
        attrs = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT};
    } else {
        // The library's own error lines repeat what the line below says; ALSOFT_LOGLEVEL set
        // by the user still wins. Read once, at the library's first call.
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        device = alcOpenDevice(nullptr);
        if (!device) {
            failure = "the default output device did not open";
            return nullptr;
        }
    }
    attrs.insert(attrs.end(), {ALC_FREQUENCY, sampleRate, ALC_HRTF_SOFT, ALC_FALSE});
    // Many hits at once would add up beyond full scale: the library's limiter keeps the mix
    // inside it, on the sound card and in memory alike.
    if (alcIsExtensionPresent(device, "ALC_SOFT_output_limiter") == ALC_TRUE)
        attrs.insert(attrs.end(), {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE});
    attrs.push_back(0);
    ALCcontext* context = alcCreateContext(device, attrs.data());
    if (!context) {
        alcCloseDevice(device);
        failure = "no audio context could be made on the device";
        return nullptr;
    }
    // The frequency is only a request to a real device: asked for 48000 it may run at 44100, and
    // sampleRate() then reports 44100. Loopback keeps the rate checked above.
    int rate = sampleRate;
    if (!loopback) {
        ALCint actual = 0;
        alcGetIntegerv(device, ALC_FREQUENCY, 1, &actual);
        if (actual > 0) rate = actual;
    }
    // The object owns device and context from here on, so the early return below needs no explicit
    // cleanup.
    auto out = std::make_unique<OpenAlDevice>(device, context, loopback, rate);
    if (!out->usable()) {
        failure = "the device offers too few voices";
        return nullptr;
    }
    return out;
}

namespace detail {
// A serial with no live device is ignored: that device's destructor has already deleted its
// buffers.
void ReleaseDeviceBuffer(std::uint64_t device, unsigned buffer) {
    for (OpenAlDevice* d : g_live)
        if (d && d->serial() == device) {
            d->ReleaseBuffer(buffer);
            return;
        }
}
} // namespace detail

} // namespace bulwark::engine
