#pragma once
// Mixer groups and their exposed volume parameters, in decibels.
//
// A group feeds its parent; "Master" is the root. The default mixer has Master, Music
// and Effects (both under Master) with the exposed parameters "MasterVolume",
// "MusicVolume" and "EffectsVolume", all at 0 dB. A group's gain is 10^(dB/20) times its
// parent's; -80 dB or lower is silence and values above +20 dB count as +20 dB (the value
// read back is the one written). A source's gain = its volume × its group's gain.
// Unknown names return false and are logged once each. Main thread only.
#include <string>
#include <string_view>
#include <vector>

namespace bulwark::engine {

class AudioMixer {
public:
    static constexpr float kSilentDb = -80.0f;
    static constexpr float kMaxDb = 20.0f;
    static constexpr int kMaster = 0;

    AudioMixer();

    // Adds a group under `parent` (an unknown parent logs and means Master); returns
    // its index. Adding an existing name returns the existing group.
    int AddGroup(std::string name, std::string_view parent = "Master");
    // Exposes `parameter` as the volume (dB) of `group`. False for an unknown group.
    bool Expose(std::string parameter, std::string_view group);

    bool SetFloat(std::string_view parameter, float decibels);
    bool GetFloat(std::string_view parameter, float& out) const;

    // Index of a group, -1 when unknown.
    int FindGroup(std::string_view name) const;
    const std::string& GroupName(int group) const { return groups_[group].name; }
    int groupCount() const { return static_cast<int>(groups_.size()); }
    // Linear gain of a group, its parents included.
    float GroupGain(int group) const;
    // Goes up whenever a gain changes, so voices can be refreshed only then.
    unsigned version() const { return version_; }

    static float DecibelsToGain(float decibels);

private:
    struct Group {
        std::string name;
        int parent;  // -1 for Master
        float decibels = 0.0f;
        float gain = 1.0f;  // effective, parents included
    };
    struct Parameter {
        std::string name;
        int group;
    };
    const Parameter* FindParameter(std::string_view name) const;
    void LogUnknownOnce(std::string_view name) const;
    void Recompute();

    std::vector<Group> groups_;
    std::vector<Parameter> parameters_;
    mutable std::vector<std::string> reported_;
    unsigned version_ = 0;
};

} // namespace bulwark::engine
