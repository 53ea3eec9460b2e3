/*
 * Holds one source's settings and turns its play, pause and stop calls into work on the
 * AudioSystem's voices. The system keeps voice_, ownedVoices_ and paused_ up to date as voices
 * start and end; this side reads them to skip calls that would have nothing to act on. Setters
 * store the value first and then have the sounding voices refreshed. The start position waits in
 * startAt_ until the main clip next starts.
 */
#include "engine/audio/AudioSource.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

namespace bulwark::engine {

namespace {
constexpr float kMaxOneShotScale = 4.0f;

bool Finite(float v, const char* what, const std::string& object) {
    if (std::isfinite(v)) return true;
    Log::Warning(std::string("audio source on '") + object + "': " + what + " must be a number; ignored");
    return false;
}
} // namespace

AudioSource::~AudioSource() = default;

AudioSystem* AudioSource::System() {
    if (!system_) system_ = world().GetSystem<AudioSystem>();
    return system_;
}

// Without voices there is nothing to update; the next one started reads the stored settings.
void AudioSource::Changed() {
    if (system_ && ownedVoices_ > 0) system_->Refresh(*this);
}

// When this returns true, system_ is set, so callers may use it without a test. The inactive
// warning is logged once per source.
bool AudioSource::CanPlay() {
    if (!isActiveAndEnabled()) {
        if (!warnedInactive_) {
            warnedInactive_ = true;
            Log::Warning("audio source on '" + gameObject().name() + "' cannot play while inactive or disabled");
        }
        return false;
    }
    return System() != nullptr;
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    if (clip == clip_) return;
    if (system_ && voice_.IsValid()) system_->StopSource(*this, true);
    clip_ = std::move(clip);
    // The old start position belonged to the old clip. Setting the same clip again returns earlier
    // and keeps it.
    startAt_ = 0.0;
}

void AudioSource::SetVolume(float volume) {
    if (!Finite(volume, "volume", gameObject().name())) return;
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    Changed();
}

void AudioSource::SetPitch(float pitch) {
    if (!Finite(pitch, "pitch", gameObject().name())) return;
    pitch_ = std::clamp(pitch, kMinPitch, kMaxPitch);
    Changed();
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    Changed();
}

void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    Changed();
}

void AudioSource::SetOutputGroup(std::string group) {
    outputGroup_ = std::move(group);
    // Forces the name to be looked up again for the next voice parameters, and lets a new unknown
    // name be logged once.
    group_ = -1;
    warnedGroup_ = false;
    Changed();
}

void AudioSource::Play() {
    if (!CanPlay()) return;
    if (paused_) {
        UnPause();
        if (voice_.IsValid()) return;  // only one-shots were paused: start the clip as well
    }
    if (!clip_ || clip_->empty()) return;
    system_->PlayMain(*this);
}

void AudioSource::Stop() {
    if (system_ && ownedVoices_ > 0) system_->StopSource(*this, false);
    paused_ = false;
    startAt_ = 0.0;
}

void AudioSource::Pause() {
    if (system_ && ownedVoices_ > 0) system_->PauseSource(*this, true);
}

void AudioSource::UnPause() {
    if (system_ && paused_) system_->PauseSource(*this, false);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
    // The clip is tested first, so a missing or empty one does not cause the inactive warning.
    if (!clip || clip->empty() || !CanPlay()) return;
    if (!Finite(volumeScale, "one-shot volume", gameObject().name())) return;
    system_->PlayOneShot(*this, clip, std::clamp(volumeScale, 0.0f, kMaxOneShotScale));
}

bool AudioSource::isPlaying() const {
    return system_ && voice_.IsValid() && !paused_ && system_->MainState(*this) == VoiceState::Playing;
}

double AudioSource::timeExact() const {
    // A voice that has ended can stay valid until the system frees it, so the state is asked as
    // well as the handle.
    if (system_ && voice_.IsValid() && system_->MainState(*this) != VoiceState::Stopped) return system_->MainOffset(*this);
    return startAt_;
}

long long AudioSource::timeSamples() const {
    if (system_ && voice_.IsValid() && system_->MainState(*this) != VoiceState::Stopped)
        return system_->MainOffsetFrames(*this);
    return clip_ ? static_cast<long long>(startAt_ * clip_->frequency()) : 0;
}

void AudioSource::SetTime(float seconds) {
    if (!Finite(seconds, "time", gameObject().name())) return;
    if (!clip_ || clip_->empty()) {
        startAt_ = 0.0;
        return;
    }
    // The last position is one sample frame before the end: for 2 s at 1000 Hz it is 1.999, so
    // SetTime(5) gives 1.999. The max keeps the upper bound from falling below 0, which std::clamp
    // requires.
    const double last = std::max(0.0, clip_->lengthExact() - 1.0 / clip_->frequency());
    const double t = std::clamp(static_cast<double>(seconds), 0.0, last);
    if (system_ && voice_.IsValid() && system_->MainState(*this) != VoiceState::Stopped) system_->SetMainOffset(*this, t);
    else startAt_ = t;
}

void AudioSource::Start() {
    begun_ = true;
    if (playOnAwake_) Play();
}

void AudioSource::OnEnable() {
    System();
    // The first enabling comes before begun_ is set, so Start does the playing then; later ones
    // play from here.
    if (begun_ && playOnAwake_) Play();
}

void AudioSource::OnDisable() { Stop(); }

// After OnDisable has stopped the source this finds no voices and makes no call to the system.
void AudioSource::OnDestroy() { Stop(); }

} // namespace bulwark::engine
