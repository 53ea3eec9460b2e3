/*
 * Builds the audio side of a scene: the music manager with its playlist, the two on/off switches
 * and the pitch variation for sound sources. The switch pictures are drawn from shape tests, each
 * telling whether a point of the unit square, y growing downwards, belongs to the figure. Adding a
 * playlist first adds a manager, which in turn first applies the stored sound choices. The
 * switches are built as picture buttons whose click handlers reach the switch components through
 * shared handles filled in afterwards.
 */
#include "content/audio/AudioContent.h"

#include "audio/MusicManager.h"
#include "audio/MusicPlaylist.h"
#include "audio/PitchVariation.h"
#include "audio/SoundOnOff.h"
#include "audio/SoundOnOffMixer.h"
#include "content/sounds/GameSounds.h"
#include "content/ui/Pictures.h"
#include "content/ui/Theme.h"
#include "content/ui/Widgets.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "scenes/MenuCustomizeObject.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace bulwark::content {

using engine::GameObject;
using engine::Ref;
using engine::Vec2;
using engine::World;

namespace {

using pictures::Draw;
using pictures::SegmentDistance;
using pictures::Slashed;

bool Speaker(float x, float y) {
    if (x >= 0.14f && x <= 0.32f && std::fabs(y - 0.5f) <= 0.12f) return true;  // body
    // The cone's half height grows from 0.12 at x = 0.30 to 0.30 at x = 0.52. It starts inside the
    // body, which runs to 0.32, so no seam shows between them.
    return x >= 0.30f && x <= 0.52f && std::fabs(y - 0.5f) <= 0.12f + (x - 0.30f) / 0.22f * 0.18f;  // cone
}

// Two arcs around the middle of the cone's wide end, at radius 0.17 and 0.30 and each 0.06 thick.
// The angle limit of 0.85 radians, about 49 degrees to either side, keeps them opening to the
// right.
bool SoundWaves(float x, float y) {
    if (x <= 0.56f) return false;
    const float r = std::hypot(x - 0.52f, y - 0.5f);
    if (std::fabs(std::atan2(y - 0.5f, x - 0.52f)) > 0.85f) return false;
    return std::fabs(r - 0.17f) <= 0.03f || std::fabs(r - 0.30f) <= 0.03f;
}

// Stands in the space the waves take in the other picture, centred on (0.76, 0.5) and so level
// with the speaker.
bool Cross(float x, float y) {
    return SegmentDistance(x, y, 0.64f, 0.38f, 0.88f, 0.62f) <= 0.035f ||
           SegmentDistance(x, y, 0.64f, 0.62f, 0.88f, 0.38f) <= 0.035f;
}

// Two slanted ellipse-headed notes under one beam: each stem's right edge meets its head's right
// edge (0.33 + 0.115 = 0.445, 0.71 + 0.115 = 0.825) and ends at the height of the head's centre.
bool Note(float x, float y) {
    auto head = [&](float cx, float cy) {
        const float u = (x - cx) / 0.115f, v = (y - cy) / 0.085f;
        return u * u + v * v <= 1.0f;
    };
    if (head(0.33f, 0.74f) || head(0.71f, 0.66f)) return true;
    if (x >= 0.405f && x <= 0.445f && y >= 0.26f && y <= 0.74f) return true;  // stems
    if (x >= 0.785f && x <= 0.825f && y >= 0.18f && y <= 0.66f) return true;
    // The beam rises to the right, its upper edge going from 0.22 at the left stem to 0.14 at the
    // right one. Being 0.1 thick, it covers the stem tops at 0.26 and 0.18; moving one means
    // moving the other.
    const float top = 0.22f - (x - 0.405f) / 0.42f * 0.08f;                   // beam
    return x >= 0.405f && x <= 0.825f && y >= top && y <= top + 0.1f;
}

// --- widgets ---

engine::RectTransform* Slot(engine::RectTransform& parent, const char* name) {
    // Null both when the child is missing and when it has no RectTransform; the caller then makes
    // a slot of its own.
    GameObject* child = parent.gameObject().FindChild(name);
    return child ? child->GetComponent<engine::RectTransform>() : nullptr;
}

} // namespace

std::shared_ptr<const engine::Image> SpeakerPicture(bool on) {
    // Function statics: the first call draws both pictures, whichever is asked for, and later
    // calls share them.
    static const auto kOn = Draw([](float x, float y) { return Speaker(x, y) || SoundWaves(x, y); });
    static const auto kOff = Draw([](float x, float y) { return Speaker(x, y) || Cross(x, y); });
    return on ? kOn : kOff;
}

std::shared_ptr<const engine::Image> NotePicture(bool on) {
    static const auto kOn = Draw(Note);
    static const auto kOff = Draw([](float x, float y) { return Slashed(Note(x, y), x, y); });
    return on ? kOn : kOff;
}

void ApplyStoredSoundChoices(World& world) {
    SoundOnOff::ApplyStoredChoice(world);
    // The music choice acts on the mixer, so without an audio system only the master sound choice
    // is applied.
    if (auto* audio = world.GetSystem<engine::AudioSystem>())
        SoundOnOffMixer::ApplyStoredChoice(world, audio->mixer(), SoundOnOffMixer::kDefaultParameter,
                                           SoundOnOffMixer::kDefaultPreference);
}

MusicManager& AddMusicManager(World& world) {
    ApplyStoredSoundChoices(world);
    GameObject& o = world.CreateObject("MusicManager");
    auto& source = o.AddComponent<engine::AudioSource>();
    source.SetOutputGroup("Music");
    source.SetPlayOnAwake(false);
    // Added last, so that the source is already on its group and kept from starting by itself when
    // the manager joins the object.
    return o.AddComponent<MusicManager>();
}

namespace {

MusicPlaylist& AddPlaylist(World& world, std::string name, const std::vector<std::shared_ptr<engine::AudioClip>>& tracks) {
    // Called for every playlist, even when a manager from an earlier scene is still alive.
    AddMusicManager(world);
    auto& list = world.CreateObject(std::move(name)).AddComponent<MusicPlaylist>();
    list.MusicList = tracks;
    list.volume = kMusicVolume;
    list.Shuffle = true;
    list.Repeat = RepeatMode::Playlist;
    list.FadeDuration = kMusicFadeSeconds;
    return list;
}

} // namespace

MusicPlaylist& AddMenuMusic(World& world) { return AddPlaylist(world, "MenuMusic", GameSounds::Get().menuTracks); }

MusicPlaylist& AddGameMusic(World& world) { return AddPlaylist(world, "GameMusic", GameSounds::Get().gameTracks); }

SoundSwitches AddSoundSwitches(World& world, engine::RectTransform* parent) {
    if (!parent) {
        engine::Log::Error("sound switches: no parent rectangle given; none built");
        return {};
    }
    engine::RectTransform* soundSlot = Slot(*parent, "SoundSwitchSlot");
    engine::RectTransform* musicSlot = Slot(*parent, "MusicSwitchSlot");
    // Each slot is checked on its own, so a parent with just one of them keeps it and gets the
    // other made. At 80 to either side and 120 wide, two made slots leave a gap of 40.
    if (!soundSlot) soundSlot = &AddRect(world, "SoundSwitchSlot", parent->gameObject(), {-80, 0}, {120, 120});
    if (!musicSlot) musicSlot = &AddRect(world, "MusicSwitchSlot", parent->gameObject(), {80, 0}, {120, 120});

    SoundSwitches made;
    // The buttons reach their switch through a handle: a click after it is gone does nothing.
    auto sound = std::make_shared<Ref<SoundOnOff>>();
    // The handler needs the switch, but the switch goes on the button's parent, known only once
    // the button is built. The handle is therefore captured empty and filled below; handler and
    // function share the same one.
    engine::UIImage& soundPicture = AddPictureButton(world, soundSlot->gameObject(), "SoundSwitch", [sound] {
        if (SoundOnOff* s = sound->Get()) s->SwitchSound();
    });
    made.sound = &soundPicture.gameObject().parent()->AddComponent<SoundOnOff>();
    *sound = made.sound;
    made.sound->targetRenderer = &soundPicture;
    made.sound->soundOnSprite = SpeakerPicture(true);
    made.sound->soundOffSprite = SpeakerPicture(false);
    // Picture and label both begin in the "on" state; the stored choice is not read here.
    soundPicture.SetSprite(made.sound->soundOnSprite);
    made.sound->targetText = &AddLabel(world, "SoundSwitchLabel", soundSlot->gameObject(), made.sound->onText,
                                       {0, -84}, 26, nullptr, {200, 36});

    auto music = std::make_shared<Ref<SoundOnOffMixer>>();
    // Same order as for the sound switch: button, switch component, then the handle.
    engine::UIImage& musicPicture = AddPictureButton(world, musicSlot->gameObject(), "MusicSwitch", [music] {
        if (SoundOnOffMixer* m = music->Get()) m->SwitchSound();
    });
    made.music = &musicPicture.gameObject().parent()->AddComponent<SoundOnOffMixer>();
    *music = made.music;
    // Without an audio system the button and its switch are still built, and myMixer keeps its
    // default.
    if (auto* audio = world.GetSystem<engine::AudioSystem>()) made.music->myMixer = &audio->mixer();
    made.music->targetImage = &musicPicture;
    made.music->soundOnSprite = NotePicture(true);
    made.music->soundOffSprite = NotePicture(false);
    musicPicture.SetSprite(made.music->soundOnSprite);
    made.music->targetText = &AddLabel(world, "MusicSwitchLabel", musicSlot->gameObject(), made.music->onText,
                                       {0, -84}, 26, nullptr, {200, 36});
    return made;
}

PitchVariation& AddPitchVariation(GameObject& sourceObject) {
    auto& variation = sourceObject.AddComponent<PitchVariation>();
    // The range lies evenly around 1, four hundredths each way, so neither higher nor lower
    // pitches are favoured by the limits.
    variation.minValue = 0.96f;
    variation.maxValue = 1.04f;
    variation.keepSwitching = true;
    return variation;
}

} // namespace bulwark::content
