/*
 * Runs the pool of voices and the clock that drives the output. A source asks for a voice, which
 * is reused, found free, or taken from an old one-shot, and StartVoice puts it on the device or
 * leaves it waiting for its clip. Each Advance sends changed gains, starts voices whose clips have
 * become ready, renders the frames now due and frees ended voices. Pool slots and device voices
 * share one index, and Release is the one place that gives a voice back, keeping the owner's
 * counts right.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

namespace bulwark::engine {

namespace {
constexpr int kChunkFrames = 2048;
}

AudioSystem::AudioSystem(AudioMode mode, int sampleRate) {
    scratch_.resize(static_cast<std::size_t>(kChunkFrames) * AudioDevice::kChannels);
    // Set before OpenDevice, which reserves this much in loopback mode. Rounding to whole frames
    // before multiplying by the channels keeps the capacity a whole number of frames: 10 s of
    // stereo at 48000 Hz is 960000 floats.
    captureCapacity_ =
        static_cast<std::size_t>(std::llround(kDefaultCaptureSeconds * sampleRate)) * AudioDevice::kChannels;
    OpenDevice(mode, sampleRate);
}

AudioSystem::~AudioSystem() {
    // Destroying a thread that is still joinable ends the program, so the workers are waited for.
    for (std::thread& t : preparers_) t.join();
    // The world frees its objects before its systems, so no source is left to tell.
    for (int v = 0; v < voiceCount(); ++v) device_->Stop(v);
    // The voices go before the device, because dropping a voice's clip may free a buffer that
    // belongs to the device.
    voices_ = {};
    device_.reset();
}

void AudioSystem::OpenDevice(AudioMode mode, int sampleRate) {
    device_ = AudioDevice::Open(mode, sampleRate);
    waitForClips_ = device_->mode() == AudioMode::Device;
    voices_ = {};
    voices_.Grow(static_cast<std::uint32_t>(device_->voiceCount()));
    // The clock and the rendered count restart together; resetting one alone would make the next
    // Advance render a wrong number of frames.
    elapsed_ = 0.0;
    renderedTotal_ = 0;
    // Neither value matches a current one, so the next Advance sends the listener gain and the
    // voice parameters to the new device.
    appliedListener_ = -1.0f;
    appliedMixer_ = ~0u;
    capture_.clear();
    if (device_->mode() == AudioMode::Loopback) capture_.reserve(captureCapacity_);
}

void AudioSystem::SetMode(AudioMode mode) {
    // Read while the old device exists. The voices are released before it goes too, since Release
    // calls it.
    const int rate = device_->sampleRate();
    StopEverything();
    device_.reset();
    OpenDevice(mode, rate);
}

void AudioSystem::SetCaptureSeconds(double seconds) {
    // Infinite, NaN and negative lengths count as 0, which turns the capture off.
    const double s = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    captureCapacity_ = static_cast<std::size_t>(std::llround(s * sampleRate())) * AudioDevice::kChannels;
    capture_.clear();
    capture_.shrink_to_fit();
    if (device_->mode() == AudioMode::Loopback) capture_.reserve(captureCapacity_);
}

int AudioSystem::busyVoices() const {
    int n = 0;
    for (int v = 0; v < voiceCount(); ++v)
        if (voices_[v].owner && StateOf(v) != VoiceState::Stopped) ++n;
    return n;
}

// Stops the device voice first, so that it no longer plays the clip when the reference is dropped.
// The owner's voice_ is cleared just when it names this slot, so a one-shot ending leaves the main
// voice alone, and the paused flag falls with the last voice.
void AudioSystem::Release(int v) {
    Voice& voice = voices_[v];
    device_->Stop(v);
    const SlotHandle handle = voices_.HandleAt(static_cast<std::uint32_t>(v));
    if (AudioSource* owner = voice.owner) {
        --owner->ownedVoices_;
        if (owner->voice_ == handle) owner->voice_ = {};
        if (owner->ownedVoices_ == 0) owner->paused_ = false;
    }
    voice.owner = nullptr;
    voice.waiting = false;
    voice.oneShot = false;
    voice.scale = 1.0f;
    voice.clip.reset();  // may free the clip, and with it the device's buffer
    voices_.Release(handle);
}

void AudioSystem::StopEverything() {
    for (int v = 0; v < voiceCount(); ++v)
        if (voices_[v].owner) Release(v);
}

void AudioSystem::Reap() {
    for (int v = 0; v < voiceCount(); ++v)
        if (voices_[v].owner && StateOf(v) == VoiceState::Stopped) Release(v);
}

// Returns a slot that is free but not yet acquired; the caller must call AcquireAt. Taking over
// goes by start order: with no free voice and one-shots of order 12 and 40, the one with 12 is
// released, for a main clip as well.
int AudioSystem::FreeVoice(bool forOneShot) {
    int oldestOneShot = -1;
    for (int v = 0; v < voiceCount(); ++v) {
        const Voice& voice = voices_[v];
        if (!voice.owner) return v;
        if (StateOf(v) == VoiceState::Stopped) {  // ended since the last frame
            Release(v);
            return v;
        }
        if (voice.oneShot && (oldestOneShot < 0 || voice.order < voices_[oldestOneShot].order)) oldestOneShot = v;
    }
    if (oldestOneShot >= 0) {
        Release(oldestOneShot);
        return oldestOneShot;
    }
    if (!warnedFull_) {
        warnedFull_ = true;
        Log::Warning("audio: all " + std::to_string(voiceCount()) + " voices are playing; a " +
                     (forOneShot ? "one-shot" : "clip") + " was dropped (not logged again)");
    }
    return -1;
}

int AudioSystem::GroupOf(AudioSource& source) {
    // The index is kept after the first lookup, so later refreshes skip the search by name.
    if (source.group_ >= 0) return source.group_;
    if (source.outputGroup_.empty()) return source.group_ = AudioMixer::kMaster;
    const int g = mixer_.FindGroup(source.outputGroup_);
    if (g >= 0) return source.group_ = g;
    if (!source.warnedGroup_) {
        source.warnedGroup_ = true;
        Log::Warning("audio source on '" + source.gameObject().name() + "': no mixer group '" +
                     source.outputGroup_ + "'; it plays through Master");
    }
    return AudioMixer::kMaster;  // not kept: the group may be added later
}

VoiceParams AudioSystem::ParamsFor(AudioSource& source, const Voice& voice) {
    VoiceParams p;
    // Volume 0.5, one-shot scale 2 and group gain 0.5 give 0.5. Muting sends gain 0 and leaves the
    // voice running, so its position moves on.
    p.gain = source.mute_ ? 0.0f : source.volume_ * voice.scale * mixer_.GroupGain(GroupOf(source));
    p.pitch = source.pitch_;
    p.loop = !voice.oneShot && source.loop_;
    return p;
}

// The -1 can go straight to StateOf, which reads it as stopped.
int AudioSystem::MainIndex(const AudioSource& source) const {
    return voices_.Live(source.voice_) ? static_cast<int>(source.voice_.index) : -1;
}

void AudioSystem::PlayMain(AudioSource& source) {
    // A source that still holds its main voice restarts on it, so it has at most one main voice.
    int v = MainIndex(source);
    if (v < 0) {
        v = FreeVoice(false);
        if (v < 0) return;
        source.voice_ = voices_.AcquireAt(static_cast<std::uint32_t>(v));
        ++source.ownedVoices_;
    }
    Voice& voice = voices_[v];
    voice.owner = &source;
    voice.clip = source.clip_;
    voice.scale = 1.0f;
    voice.oneShot = false;
    voice.order = nextOrder_++;
    source.paused_ = false;
    // The start position is used up here: after SetTime(2) and Play(), the next Play() begins at
    // 0.
    const double from = source.startAt_;
    source.startAt_ = 0.0;
    StartVoice(v, from);
}

// Counts over all sources, waiting voices included. With a limit of 4, the first four one-shots of
// a clip get -1 and the fifth gets the oldest of them to replace.
int AudioSystem::CopyToReplace(const AudioClip* clip) const {
    int copies = 0, oldest = -1;
    for (int v = 0; v < voiceCount(); ++v) {
        const Voice& voice = voices_[v];
        if (!voice.owner || !voice.oneShot || voice.clip.get() != clip || StateOf(v) == VoiceState::Stopped)
            continue;
        ++copies;
        if (oldest < 0 || voice.order < voices_[oldest].order) oldest = v;
    }
    return copies >= maxCopies_ ? oldest : -1;
}

void AudioSystem::PlayOneShot(AudioSource& source, const std::shared_ptr<AudioClip>& clip, float scale) {
    int v = CopyToReplace(clip.get());
    if (v >= 0) Release(v);
    else v = FreeVoice(true);
    if (v < 0) return;
    // The handle is not kept: one-shots are found by their owner, and voice_ is for the main clip.
    voices_.AcquireAt(static_cast<std::uint32_t>(v));
    Voice& voice = voices_[v];
    voice.owner = &source;
    voice.clip = clip;
    voice.scale = scale;
    voice.oneShot = true;
    voice.order = nextOrder_++;
    // Counted before StartVoice, because a failed start goes through Release, which takes one off
    // again.
    ++source.ownedVoices_;
    StartVoice(v, 0.0);
}

void AudioSystem::StartVoice(int v, double from) {
    Voice& voice = voices_[v];
    voice.waiting = false;
    if (waitForClips_ && device_->mode() != AudioMode::None && !voice.clip->ready()) {
        // Its samples are still being made: it counts as playing from `from` and sounds
        // once they are there, rather than stalling the frame until then.
        voice.waiting = true;
        voice.waitFrom = from;
        voice.waitPaused = false;
        PrepareInBackground(voice.clip);
        // A restarted main voice may still be sounding on the device; without this the old sound
        // would go on during the wait.
        device_->Stop(v);
        return;
    }
    // A failed start frees the voice, so callers must check its owner before using it again.
    if (!device_->Start(v, *voice.clip, from, ParamsFor(*voice.owner, voice))) Release(v);
}

void AudioSystem::PrepareInBackground(const std::shared_ptr<AudioClip>& clip) {
    // Compares ownership rather than pointers, which also works for clips already freed. The weak
    // reference keeps the control block, so a new clip cannot be taken for an old one.
    for (const auto& known : preparing_)
        if (!known.owner_before(clip) && !clip.owner_before(known)) return;
    preparing_.push_back(clip);
    // The thread holds its own reference, so the clip lives until Prepare returns even if every
    // voice lets go of it.
    preparers_.emplace_back([clip] { clip->Prepare(); });
}

void AudioSystem::StartReadyVoices() {
    for (int v = 0; v < voiceCount(); ++v) {
        Voice& voice = voices_[v];
        if (!voice.owner || !voice.waiting || !voice.clip->ready()) continue;
        const bool paused = voice.waitPaused;
        StartVoice(v, voice.waitFrom);
        // The device voice starts running, so a pause asked for during the wait is applied now,
        // unless the start failed and freed the voice.
        if (paused && voices_[v].owner) device_->SetPaused(v, true);
    }
}

// A waiting voice is never reported as stopped, so Reap and FreeVoice do not take it for one that
// has ended.
VoiceState AudioSystem::StateOf(int v) const {
    if (v < 0) return VoiceState::Stopped;
    const Voice& voice = voices_[v];
    if (voice.owner && voice.waiting) return voice.waitPaused ? VoiceState::Paused : VoiceState::Playing;
    return device_->State(v);
}

void AudioSystem::StopSource(AudioSource& source, bool mainOnly) {
    // The count falls with each Release, so the loop ends once the source holds no more voices.
    for (int v = 0; v < voiceCount() && source.ownedVoices_ > 0; ++v) {
        const Voice& voice = voices_[v];
        if (voice.owner == &source && (!mainOnly || !voice.oneShot)) Release(v);
    }
}

void AudioSystem::PauseSource(AudioSource& source, bool paused) {
    bool any = false;
    for (int v = 0; v < voiceCount(); ++v) {
        if (voices_[v].owner != &source || StateOf(v) == VoiceState::Stopped) continue;
        if (voices_[v].waiting) voices_[v].waitPaused = paused;
        else device_->SetPaused(v, paused);
        any = true;
    }
    // Pausing with nothing sounding leaves the source unpaused, so a later Play starts the clip in
    // the usual way.
    source.paused_ = paused && any;
}

void AudioSystem::Refresh(AudioSource& source) {
    // Waiting voices are skipped because StartVoice reads the settings when it puts them on the
    // device.
    for (int v = 0; v < voiceCount(); ++v)
        if (voices_[v].owner == &source && !voices_[v].waiting) device_->SetParams(v, ParamsFor(source, voices_[v]));
}

VoiceState AudioSystem::MainState(const AudioSource& source) const { return StateOf(MainIndex(source)); }

double AudioSystem::MainOffset(const AudioSource& source) const {
    const int v = MainIndex(source);
    if (v >= 0 && voices_[v].waiting) return voices_[v].waitFrom;
    return device_->Offset(v);
}

long long AudioSystem::MainOffsetFrames(const AudioSource& source) const {
    const int v = MainIndex(source);
    if (v >= 0 && voices_[v].waiting)
        return static_cast<long long>(voices_[v].waitFrom * voices_[v].clip->frequency() + 1e-9);
    return device_->OffsetFrames(v);
}

void AudioSystem::SetMainOffset(AudioSource& source, double seconds) {
    const int v = MainIndex(source);
    // The device has no position for a waiting voice yet, so this moves the point it will start
    // from.
    if (v >= 0 && voices_[v].waiting) voices_[v].waitFrom = std::clamp(seconds, 0.0, voices_[v].clip->lengthExact());
    else device_->SetOffset(v, seconds);
}

void AudioSystem::Advance(double seconds) {
    // Gains are sent and ready voices started before rendering, so the frames made below already
    // have them.
    const float listener = listenerVolume_;
    if (listener != appliedListener_) {
        device_->SetListenerGain(listener);
        appliedListener_ = listener;
    }
    if (mixer_.version() != appliedMixer_) {
        appliedMixer_ = mixer_.version();
        for (int v = 0; v < voiceCount(); ++v)
            if (AudioSource* owner = voices_[v].owner; owner && !voices_[v].waiting)
                device_->SetParams(v, ParamsFor(*owner, voices_[v]));
    }
    StartReadyVoices();
    // A NaN added here would stay in the clock for good, so such steps, and negative ones, add
    // nothing.
    if (std::isfinite(seconds) && seconds > 0.0) elapsed_ += seconds;
    // At 48000 Hz, three steps of 0.00701 s reach 336.48, 672.96 and 1009.44 frames, so they
    // render 336, 336 and 337. The 1e-6 keeps rounding errors from losing a frame when the total
    // is just under a whole one.
    const long long target = static_cast<long long>(std::floor(elapsed_ * sampleRate() + 1e-6));
    long long frames = target - renderedTotal_;
    renderedTotal_ = target;
    const AudioMode m = device_->mode();
    // On a real device nothing is rendered here; the clock and the frame count still move.
    if (m != AudioMode::Device) {
        const bool capture = m == AudioMode::Loopback && captureCapacity_ > 0;
        while (frames > 0) {
            // The scratch buffer holds kChunkFrames, so 5000 frames go as 2048, 2048 and 904.
            const int n = static_cast<int>(std::min<long long>(frames, kChunkFrames));
            device_->Advance(n, m == AudioMode::Loopback ? scratch_.data() : nullptr);
            frames -= n;
            const std::size_t count = static_cast<std::size_t>(n) * AudioDevice::kChannels;
            // The tap comes before the capture test, so it gets the samples even when the capture
            // is off.
            if (tap_ && m == AudioMode::Loopback) tap_(std::span<const float>(scratch_.data(), count));
            if (!capture) continue;
            const float* data = scratch_.data();
            if (capture_.size() + count > captureCapacity_) {
                // Full: drop the oldest half at once rather than a little every frame.
                const std::size_t need = capture_.size() + count - captureCapacity_;
                // With a capacity of 960000, 959000 held and 4096 coming, 3096 must go but 480000
                // are dropped, which leaves room for many frames. Cutting to whole frames keeps
                // the channels in step and never goes below the need, itself a whole number of
                // frames.
                std::size_t drop = std::max(need, captureCapacity_ / 2);
                drop -= drop % AudioDevice::kChannels;
                drop = std::min(drop, capture_.size());
                capture_.erase(capture_.begin(), capture_.begin() + static_cast<std::ptrdiff_t>(drop));
                if (capture_.size() + count > captureCapacity_) {  // a chunk larger than the capture
                    // Keeps the newest part: with room for 1000 floats and a chunk of 4096, the
                    // first 3096 are skipped.
                    data += count - captureCapacity_;
                    capture_.clear();
                    capture_.insert(capture_.end(), data, static_cast<const float*>(scratch_.data()) + count);
                    continue;
                }
            }
            capture_.insert(capture_.end(), data, data + count);
        }
    }
    // Comes after rendering, so clips that ended in this step give back their voices at once.
    Reap();
}

void AudioSystem::EndOfFrame(World& world) { Advance(world.time().unscaledDeltaTime()); }

void AudioSystem::OnComponentDestroyed(Component& component) {
    auto* source = dynamic_cast<AudioSource*>(&component);
    if (!source || source->ownedVoices_ == 0) return;
    // Frees what the source still holds, since a voice left with its owner would point at a
    // destroyed object.
    for (int v = 0; v < voiceCount(); ++v)
        if (voices_[v].owner == source) Release(v);
}

// A paused application runs no frames; the sound card must not play on meanwhile.
void AudioSystem::OnApplicationPause(World&, bool paused) {
    if (device_) device_->PauseOutput(paused);
}

} // namespace bulwark::engine
