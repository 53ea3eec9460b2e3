#pragma once
// Plays one clip, drawn uniformly from availableClips, on the AudioSource of its object:
// once when it starts, and at every SelectClip(). An empty list, a missing source or a
// missing clip plays nothing (logged once).
#include "engine/Component.h"

#include <memory>
#include <vector>

namespace bulwark::engine {
class AudioClip;
}

namespace bulwark {

class SelectRandomAudioClip : public engine::Component {
public:
    // Setting.
    std::vector<std::shared_ptr<engine::AudioClip>> availableClips;

    void SelectClip();

    void Start() override;

private:
    void WarnOnce(const char* why);

    bool warned_ = false;
};

} // namespace bulwark
