#pragma once
// Plays clips on its object, through the world's AudioSystem.
//
// Settings: clip, volume [0, 1], pitch [0.01, 3] (2 plays an octave up, twice as fast),
// loop, mute (keeps playing, silently), playOnAwake and outputGroup (a mixer group name
// such as "Music" or "Effects"; empty or unknown means Master). Out-of-range values are
// clamped; NaN is ignored with a warning.
//
// playOnAwake plays the clip when the component first starts (so its object's other
// components can change the settings in Awake) and again whenever it is re-enabled.
// Play() starts the clip from the beginning, or from where SetTime() put it while
// stopped; on a playing source it restarts, on a paused one it resumes. PlayOneShot()
// plays a clip once on an extra voice over whatever plays; such voices follow the
// source's volume, pitch, mute and group, and Stop()/Pause() reach them too.
// isPlaying() and time() describe the main clip only; a paused clip is not playing.
// Positions move with unscaled time (the time scale does not slow sound).
//
// Deactivating, disabling or destroying the source stops it. Without an AudioSystem
// in the world nothing plays and the source reads as stopped. Playing allocates nothing.
#include "engine/Component.h"
#include "engine/SlotPool.h"

#include <memory>
#include <string>

namespace bulwark::engine {

class AudioClip;
class AudioSystem;

class AudioSource : public Component {
public:
    static constexpr float kMinPitch = 0.01f;
    static constexpr float kMaxPitch = 3.0f;

    AudioSource() = default;
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // Changing the clip stops the main clip (one-shots go on).
    void SetClip(std::shared_ptr<AudioClip> clip);
    float volume() const { return volume_; }
    void SetVolume(float volume);
    float pitch() const { return pitch_; }
    void SetPitch(float pitch);
    bool loop() const { return loop_; }
    void SetLoop(bool loop);
    bool mute() const { return mute_; }
    void SetMute(bool mute);
    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool play) { playOnAwake_ = play; }
    const std::string& outputGroup() const { return outputGroup_; }
    void SetOutputGroup(std::string group);

    void Play();
    void Stop();
    void Pause();
    void UnPause();
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.0f);

    bool isPlaying() const;
    bool isPaused() const { return paused_; }
    // Playback position of the main clip in seconds (and in sample frames of the clip).
    float time() const { return static_cast<float>(timeExact()); }
    double timeExact() const;
    long long timeSamples() const;
    // Clamped to [0, clip length). While stopped it sets where the next Play() starts.
    void SetTime(float seconds);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioSystem;
    AudioSystem* System();
    void Changed();
    bool CanPlay();

    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
    bool mute_ = false;
    bool playOnAwake_ = true;
    std::string outputGroup_;

    // Kept by the AudioSystem.
    AudioSystem* system_ = nullptr;
    SlotHandle voice_;         // main voice, none when not valid
    bool paused_ = false;
    double startAt_ = 0.0;     // where the next Play() starts
    int ownedVoices_ = 0;      // main and one-shot voices held
    int group_ = -1;           // resolved mixer group, -1 until resolved
    bool warnedGroup_ = false;
    bool warnedInactive_ = false;
    bool begun_ = false;       // Start has run
};

} // namespace bulwark::engine
