/*
 * Plays background music on one AudioSource through routines that share _source, _volume,
 * _counter, repeat_ and fadeDuration_. PlayMusicList picks an index and awaits PlaySongE, which
 * starts the clip, runs FadeIn beside itself and awaits FadeOut near the end. Awake has to fill
 * _source before anything can sound. The routines fetch _source again after each wait, because the
 * reference can have become null meanwhile. Stop and ChangePlaylist cancel the running routines
 * before they start their own.
 */
#include "audio/MusicManager.h"

#include "audio/MusicPlaylist.h"
#include "common/Remap.h"
#include "common/ShuffleArray.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace bulwark {

using engine::AudioClip;
using engine::AudioSource;
using engine::Log;
using engine::NextFrame;
using engine::Routine;

namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// A list volume outside 0..1 is clamped; one that is not a number counts as full.
float SaneVolume(float v, const std::string& where) {
    // The finite test has to come first: std::clamp hands a NaN back unchanged.
    if (std::isfinite(v)) return Clamp01(v);
    Log::Warning("music on '" + where + "': volume must be a number; using 1");
    return 1.0f;
}

// Infinity and NaN become 0. A negative value passes through, and the > 0 tests in the fades treat
// it as no fade too.
float SaneFade(float seconds) { return std::isfinite(seconds) ? seconds : 0.0f; }

} // namespace

float MusicManager::Volume() const {
    const AudioSource* s = _source.Get();
    return s ? s->volume() : _volume;
}

void MusicManager::SetVolume(float volume) {
    _volume = SaneVolume(volume, gameObject().name());
    // A running fade overwrites this level at its next step, but scales from the new _volume.
    if (AudioSource* s = _source.Get()) s->SetVolume(_volume);
}

void MusicManager::Awake() {
    // An instance refused by the claim leaves with _source empty, so its playback methods find no
    // source to act on.
    if (!world().ClaimPersistent(*this)) return;
    AudioSource* s = GetComponent<AudioSource>();
    if (!s) s = &gameObject().AddComponent<AudioSource>();
    _source = s;
    s->SetPlayOnAwake(false);
    s->SetLoop(false);
    SetVolume(_volume);
    if (MusicPlaylist* list = Playlist.Get()) {
        // This only loads the clip; sound starts with Play, PlaySong or ChangePlaylist.
        if (!list->MusicList.empty()) s->SetClip(list->MusicList.front());
        else Log::Error("There is no music in the list");
    }
}

void MusicManager::Play() {
    // Stop leaves _counter alone and the list routine increments it first, so Play after a stop at
    // index 2 goes on with index 3. In Track mode index 2 plays again.
    if (Playlist.Get()) StartRoutine(PlayMusicList());
}

void MusicManager::Stop(bool fade) {
    // The list routine must end before the source falls silent, or it would take the silence for
    // the end of a track and start the next. The call also has to precede StopWithFade, which it
    // would otherwise cancel.
    StopAllRoutines();
    if (fade) StartRoutine(StopWithFade());
    else if (AudioSource* s = _source.Get()) s->Stop();
}

void MusicManager::Next() {
    // The list routine is left running: PlaySongE sees the source stop and returns, and the list
    // picks its next index. In Track mode that is the same track again.
    if (AudioSource* s = _source.Get()) s->Stop();
}

// The list is not cancelled. Its wait loop watches whether the source plays, not which clip, so it
// moves on once this song ends.
void MusicManager::PlaySong(std::shared_ptr<AudioClip> song) { StartRoutine(PlaySongE(std::move(song))); }

void MusicManager::ChangePlaylist(MusicPlaylist& list) {
    Playlist = &list;
    _volume = SaneVolume(list.volume, list.gameObject().name());
    AudioSource* s = _source.Get();
    if (s && !s->isPlaying()) s->SetVolume(_volume);
    if (list.Shuffle) ShuffleArray::ShuffleArr(world().presentation(), list.MusicList);
    repeat_ = list.Repeat;
    // Set before ChangePlaylistE starts, so the fade-out of the old music already uses the new
    // list's duration.
    fadeDuration_ = SaneFade(list.FadeDuration);
    // The list routine increments before it plays, so -1 makes index 0 the first track.
    _counter = -1;
    warnedTrack_ = false;
    StopAllRoutines();
    StartRoutine(ChangePlaylistE());
}

int MusicManager::ClipCount() const {
    const MusicPlaylist* list = Playlist.Get();
    return list ? static_cast<int>(list->MusicList.size()) : 0;
}

Routine MusicManager::ChangePlaylistE() {
    // Awaited, so that the new list starts only after the old music has faded and stopped.
    if (AudioSource* s = _source.Get(); s && s->isPlaying()) co_await StopWithFade();
    StartRoutine(PlayMusicList());
}

Routine MusicManager::PlayMusicList() {
    while (true) {
        // Counted anew for each track, since the playlist can change or vanish while one plays; a
        // missing list counts as 0.
        const int count = ClipCount();
        if (repeat_ != RepeatMode::Track) {
            ++_counter;
            Log::Info("music list counter: " + std::to_string(_counter));
            Log::Info("music list length: " + std::to_string(count));
            // With 3 tracks, index 2 is followed by 3, which is past the end: None finishes here,
            // Playlist goes back to 0.
            if (_counter >= count) {
                if (repeat_ == RepeatMode::None) {
                    Log::Info("music list completed _ no repeat");
                    co_return;
                }
                _counter = 0;
            }
        } else if (_counter < 0 || _counter >= count) {
            _counter = 0;  // a takeover leaves -1: Track repeats the first track of the order
        }
        if (count > 0) {
            // Awaiting a song always costs at least one frame, so a track that does not
            // start cannot make this loop spin inside a frame.
            co_await PlaySongE(Playlist.Get()->MusicList[static_cast<std::size_t>(_counter)]);
        } else {
            // Without this wait an empty or missing list would keep the loop spinning within one
            // frame.
            co_await NextFrame{};
        }
    }
}

Routine MusicManager::PlaySongE(std::shared_ptr<AudioClip> clip) {
    AudioSource* s = _source.Get();
    if (!s) co_return;
    s->Stop();
    s->SetClip(clip);
    if (!(fadeDuration_ > 0)) s->SetVolume(_volume);
    s->Play();
    Log::Info("play music list, counter: " + std::to_string(_counter));
    if (!s->isPlaying() && !warnedTrack_) {
        warnedTrack_ = true;
        Log::Warning(std::string("music track ") + (clip ? "'" + clip->name() + "'" : "(none)") +
                     " did not start; the list goes on with the next");
    }
    // Started, not awaited, because the loop below has to watch for the end of the track at the
    // same time.
    StartRoutine(FadeIn());
    while ((s = _source.Get()) && s->isPlaying()) {
        const AudioClip* current = s->clip().get();
        const float left = current ? current->length() - s->time() : 0.0f;
        // A 180 s clip with a 5 s fade enters FadeOut once its position reaches 175 s, when 5 s
        // are left.
        if (fadeDuration_ > 0 && fadeDuration_ >= left) {
            co_await FadeOut();
            // FadeOut can return without waiting, for instance when the source has no clip; this
            // wait then keeps the loop from spinning.
            co_await NextFrame{};
        } else {
            co_await NextFrame{};
        }
    }
}

// The track fades belong to the clip they started on: when PlaySong puts another clip on
// the source they end at once and leave the volume to that clip's own fades. A fade that
// went on would keep writing the old track's curve onto the new clip: a song started
// during a fade-out would play silent, one started during a fade-in would jump to full.
Routine MusicManager::FadeIn() {
    if (!(fadeDuration_ > 0)) co_return;
    AudioSource* s = _source.Get();
    if (!s) co_return;
    const AudioClip* track = s->clip().get();
    float progress = 0.0f;
    while ((s = _source.Get()) && s->clip().get() == track && s->isPlaying() && progress < 1.0f) {
        progress = Clamp01(Remap::RemapFloat(s->time(), 0.0f, fadeDuration_, 0.0f, 1.0f));
        s->SetVolume(_volume * progress);
        co_await NextFrame{};
    }
    // Also reached when the track stops partway through the fade, so the source is not left at a
    // partial level.
    if ((s = _source.Get()) && s->clip().get() == track) s->SetVolume(_volume);
}

Routine MusicManager::FadeOut() {
    if (!(fadeDuration_ > 0)) co_return;
    AudioSource* s = _source.Get();
    if (!s || !s->clip()) co_return;
    const AudioClip* track = s->clip().get();
    const float end = track->length();
    const float start = end - fadeDuration_;
    float progress = 0.0f;
    while ((s = _source.Get()) && s->clip().get() == track && s->isPlaying() && progress < 1.0f) {
        progress = Clamp01(Remap::RemapFloat(s->time(), start, end, 0.0f, 1.0f));
        s->SetVolume(_volume * (1.0f - progress));
        co_await NextFrame{};
    }
    if ((s = _source.Get()) && s->clip().get() == track) s->SetVolume(0.0f);
}

Routine MusicManager::StopWithFade() {
    if (fadeDuration_ > 0) {
        float progress = 0.0f;
        do {
            // Progress adds up frame time: a 2 s fade at 0.5 s per frame takes four steps, 0.25 to
            // 1. The last step sets volume 0 and holds it for one frame before the source stops.
            progress += time().unscaledDeltaTime() / fadeDuration_;
            if (AudioSource* s = _source.Get()) s->SetVolume(_volume * (1.0f - Clamp01(progress)));
            co_await NextFrame{};
        } while (progress < 1.0f);
    }
    if (AudioSource* s = _source.Get()) s->Stop();
}

} // namespace bulwark
