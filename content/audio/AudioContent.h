#pragma once
// The game's music and sound switches, as the scenes place them.
//
// - Music: one persistent MusicManager (object "MusicManager", its source on the mixer's
//   Music group) and a playlist per scene. The menu list plays GameSounds' menu tracks,
//   the game list its game tracks; both shuffle at each takeover, repeat the list and
//   fade every track in and out over kMusicFadeSeconds (also the fade between scenes).
//   Each Add*Music brings the manager along, so a scene opened straight away (tests,
//   scripts) has music too; the copies that later scenes bring destroy themselves.
// - Switches: the master sound switch (SoundOnOff, "SoundOn") and the music switch
//   (SoundOnOffMixer on "MusicVolume", "MusicOn") with the "Music on" / "Music off"
//   label: round themed buttons with a speaker and a note picture, crossed out when off.
// - PitchVariation for the sources that play hits and shots: each sound differs a
//   little, the pitch moving every half second of game time.
#include <memory>

namespace bulwark {
class MusicManager;
class MusicPlaylist;
class PitchVariation;
class SoundOnOff;
class SoundOnOffMixer;
} // namespace bulwark

namespace bulwark::engine {
class GameObject;
class Image;
class RectTransform;
class World;
} // namespace bulwark::engine

namespace bulwark::content {

inline constexpr float kMusicFadeSeconds = 2.0f;
inline constexpr float kMusicVolume = 0.9f;

// Also applies the stored sound and music choices (ApplyStoredSoundChoices): every scene
// with sound has a manager, and a run may start in a scene without the switches.
MusicManager& AddMusicManager(engine::World& world);
void ApplyStoredSoundChoices(engine::World& world);
MusicPlaylist& AddMenuMusic(engine::World& world);
MusicPlaylist& AddGameMusic(engine::World& world);

struct SoundSwitches {
    SoundOnOff* sound = nullptr;
    SoundOnOffMixer* music = nullptr;
};
// Fills the "SoundSwitchSlot" and "MusicSwitchSlot" children of `parent` when it has
// them (the main menu's button row), else puts the two switches side by side in it.
// A null parent builds nothing and logs an error.
SoundSwitches AddSoundSwitches(engine::World& world, engine::RectTransform* parent);

// Gives the source on `sourceObject` a varying pitch (0.96 .. 1.04).
PitchVariation& AddPitchVariation(engine::GameObject& sourceObject);

// The switch pictures: white on transparent, tinted by the image colour; made once.
std::shared_ptr<const engine::Image> SpeakerPicture(bool on);
std::shared_ptr<const engine::Image> NotePicture(bool on);

} // namespace bulwark::content
