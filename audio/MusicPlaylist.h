#pragma once
// A scene's music: its tracks and how they play. When first enabled it hands itself to
// the MusicManager (if ActivateOnAwake, a manager exists, and the manager has no list or
// OverwriteExistingPlaylist is set) and removes every other playlist; in every case its
// object survives scene loads.
//
// Removing another playlist destroys that playlist's whole object (its root, children
// included) when the object carries nothing but playlists, or when it survives scene
// loads only because that playlist kept it: it would have gone with its scene. Otherwise
// (a list placed on the manager's object or beside any other persistent singleton) just
// the playlist component goes and its neighbours stay. A playlist whose object is
// already being destroyed (it came with a persistent singleton's late copy) takes
// nothing over.
#include "audio/RepeatMode.h"
#include "engine/Component.h"

#include <memory>
#include <vector>

namespace bulwark::engine {
class AudioClip;
}

namespace bulwark {

class MusicPlaylist : public engine::Component {
public:
    // Settings.
    bool ActivateOnAwake = true;
    bool OverwriteExistingPlaylist = true;
    // Play order; Shuffle reorders this list itself at each takeover.
    std::vector<std::shared_ptr<engine::AudioClip>> MusicList;
    float volume = 1.0f;  // 0..1
    bool Shuffle = false;
    RepeatMode Repeat = RepeatMode::Playlist;
    float FadeDuration = 0.0f;  // seconds; 0 means no fades

    void Start() override;

private:
    void RemoveOtherPlaylists();

    bool keptItsObject_ = false;  // its object's root survives scene loads because of this list alone
};

} // namespace bulwark
