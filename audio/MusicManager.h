#pragma once
// The one background-music player: a persistent singleton whose object carries the
// AudioSource the music plays on (added at creation when missing). The scenes'
// MusicPlaylists hand themselves over with ChangePlaylist; the other operations are
// targets for controls.
//
// Routines: the list routine plays the tracks in order and applies the repeat mode; each
// track fades in over its first FadeDuration seconds and out over its last, both measured
// on the track's playback position; a stop or a playlist change fades the playing music
// out over FadeDuration seconds of real time (so it works while the game is frozen).
//
// Choices where the behaviour is otherwise open:
// - A track that does not start (no clip, no output, a failed play) costs the list one
//   frame before it goes on: the list never loops inside a frame.
// - In Track mode after a takeover the list plays index 0 of its (possibly shuffled)
//   order, then repeats that track.
// - Every track starts at the list's volume unless its fade-in takes over: music after a
//   fade-less takeover or after Stop(true) is not left at the faded-out level.
// - A track's fades end when PlaySong puts another clip on the source, so they never
//   fight the new clip's fades.
// - The source's own looping and play-at-start are switched off at creation: the list
//   decides what plays next.
#include "audio/RepeatMode.h"
#include "engine/Component.h"
#include "engine/Object.h"

#include <memory>

namespace bulwark::engine {
class AudioClip;
class AudioSource;
} // namespace bulwark::engine

namespace bulwark {

class MusicPlaylist;

class MusicManager : public engine::Component {
public:

    // Setting: the current playlist, or none.
    engine::Ref<MusicPlaylist> Playlist;

    // The source's current volume (differs from the list volume while a fade runs).
    float Volume() const;
    // Sets the list volume and the source's volume at once.
    void SetVolume(float volume);

    void Play();
    void Stop(bool fade);
    void Next();
    void ChangePlaylist(MusicPlaylist& list);
    void PlaySong(std::shared_ptr<engine::AudioClip> song);

    // Copied from the current playlist at each takeover.
    RepeatMode Repeat() const { return repeat_; }
    float FadeDuration() const { return fadeDuration_; }
    // Index in the current list of the track that plays; -1 before the first.
    int counter() const { return _counter; }
    engine::AudioSource* source() const { return _source.Get(); }

    void Awake() override;

private:
    engine::Routine ChangePlaylistE();
    engine::Routine PlayMusicList();
    engine::Routine PlaySongE(std::shared_ptr<engine::AudioClip> clip);
    engine::Routine FadeIn();
    engine::Routine FadeOut();
    engine::Routine StopWithFade();
    int ClipCount() const;

    float _volume = 0.0f;
    RepeatMode repeat_ = RepeatMode::Playlist;
    float fadeDuration_ = 0.0f;
    engine::Ref<engine::AudioSource> _source;
    int _counter = -1;
    bool warnedTrack_ = false;  // one warning per takeover for tracks that do not start
};

} // namespace bulwark
