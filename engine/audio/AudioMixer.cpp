/*
 * Keeps a tree of volume groups and turns their decibel settings into linear gains. Groups and
 * exposed parameters are found by name, then linked by index, so a group must keep its place once
 * added. Adding a group or setting a level recomputes the gains and raises the version, which
 * tells the audio system to send new gains to its voices.
 */
#include "engine/audio/AudioMixer.h"

#include "engine/Log.h"

#include <algorithm>
#include <cmath>

namespace bulwark::engine {

AudioMixer::AudioMixer() {
    // Pushed by hand so that it lands at index kMaster with no parent; AddGroup would find no
    // parent and make Master its own.
    groups_.push_back({"Master", -1});
    AddGroup("Music");
    AddGroup("Effects");
    Expose("MasterVolume", "Master");
    Expose("MusicVolume", "Music");
    Expose("EffectsVolume", "Effects");
}

float AudioMixer::DecibelsToGain(float decibels) {
    // Written as a negated comparison so that NaN takes this branch. Above it, -20 dB gives 0.1,
    // and +40 dB is cut to +20 dB, a gain of 10.
    if (!(decibels > kSilentDb)) return 0.0f;  // NaN is silence too
    return std::pow(10.0f, std::min(decibels, kMaxDb) / 20.0f);
}

int AudioMixer::AddGroup(std::string name, std::string_view parent) {
    // An existing group keeps the parent it has; the one passed in is not looked at.
    if (const int existing = FindGroup(name); existing >= 0) return existing;
    int p = FindGroup(parent);
    if (p < 0) {
        Log::Warning("audio mixer: unknown parent group '" + std::string(parent) + "' for '" + name +
                     "'; it goes to Master");
        p = kMaster;
    }
    // Appending after the parent was found keeps parents at lower indices, which Recompute relies
    // on.
    groups_.push_back({std::move(name), p});
    Recompute();
    return static_cast<int>(groups_.size()) - 1;
}

bool AudioMixer::Expose(std::string parameter, std::string_view group) {
    const int g = FindGroup(group);
    if (g < 0) {
        Log::Warning("audio mixer: cannot expose '" + parameter + "': no group '" + std::string(group) + "'");
        return false;
    }
    // Exposing a known name again points it at the new group. The level lives in the group, so two
    // parameters on one group read and write the same value.
    for (auto& p : parameters_)
        if (p.name == parameter) {
            p.group = g;
            return true;
        }
    parameters_.push_back({std::move(parameter), g});
    return true;
}

bool AudioMixer::SetFloat(std::string_view parameter, float decibels) {
    const Parameter* p = FindParameter(parameter);
    if (!p) {
        LogUnknownOnce(parameter);
        return false;
    }
    if (std::isnan(decibels)) {
        Log::Warning("audio mixer: '" + std::string(parameter) + "' cannot be set to NaN; it keeps its value");
        return false;
    }
    groups_[p->group].decibels = decibels;
    Recompute();
    return true;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& out) const {
    const Parameter* p = FindParameter(parameter);
    if (!p) {
        LogUnknownOnce(parameter);
        return false;
    }
    out = groups_[p->group].decibels;
    return true;
}

int AudioMixer::FindGroup(std::string_view name) const {
    for (std::size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i].name == name) return static_cast<int>(i);
    return -1;
}

float AudioMixer::GroupGain(int group) const {
    // An index out of range plays at Master's level.
    if (group < 0 || group >= static_cast<int>(groups_.size())) return groups_[kMaster].gain;
    return groups_[group].gain;
}

const AudioMixer::Parameter* AudioMixer::FindParameter(std::string_view name) const {
    for (const auto& p : parameters_)
        if (p.name == name) return &p;
    return nullptr;
}

void AudioMixer::LogUnknownOnce(std::string_view name) const {
    if (std::find(reported_.begin(), reported_.end(), name) != reported_.end()) return;
    reported_.emplace_back(name);
    Log::Warning("audio mixer: no exposed parameter '" + std::string(name) + "'");
}

// With Master at -20 dB and Music at -20 dB, Music's gain is 0.1 × 0.1 = 0.01.
void AudioMixer::Recompute() {
    // Parents always come before their children, so one pass suffices.
    for (auto& g : groups_)
        g.gain = DecibelsToGain(g.decibels) * (g.parent >= 0 ? groups_[g.parent].gain : 1.0f);
    ++version_;
}

} // namespace bulwark::engine
