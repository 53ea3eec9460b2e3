/*
 * Runs one path for the start and for later calls: find the source, draw an index, then set and
 * play the clip. A failed check leaves the source as it was.
 */
#include "audio/SelectRandomAudioClip.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/audio/AudioSource.h"

#include <string>

namespace bulwark {

void SelectRandomAudioClip::Start() { SelectClip(); }

void SelectRandomAudioClip::SelectClip() {
    auto* source = GetComponent<engine::AudioSource>();
    if (!source) return WarnOnce("no audio source on the object");
    const int count = static_cast<int>(availableClips.size());
    if (count == 0) return WarnOnce("no clips to choose from");
    // The upper bound has to be exclusive: three clips need 0, 1 or 2, and a 3 would be dropped
    // below.
    const int index = world().presentation().Range(0, count);
    if (index < 0 || index >= count) return;  // a faulty draw plays nothing
    const auto& clip = availableClips[static_cast<std::size_t>(index)];
    if (!clip) return WarnOnce("the drawn clip is missing");
    source->SetClip(clip);
    source->Play();
}

void SelectRandomAudioClip::WarnOnce(const char* why) {
    // One flag serves all the reasons, so a different failure later stays silent too.
    if (warned_) return;
    warned_ = true;
    engine::Log::Warning("random clip on '" + gameObject().name() + "': " + why + "; nothing plays");
}

} // namespace bulwark
