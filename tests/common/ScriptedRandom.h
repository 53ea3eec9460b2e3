#pragma once
// Replaces one stream's draws (a world's rules() or presentation()) with a script while alive. Integer draws return
// the next scripted value (or min when the script has run out), float draws likewise;
// every request is recorded so tests can check the ranges asked for.
#include "engine/Random.h"

#include <deque>
#include <utility>
#include <vector>

namespace bulwark::test {

class ScriptedRandom : public engine::Random::Source {
public:
    explicit ScriptedRandom(engine::Random& stream) : stream_(stream) { stream_.SetSource(this); }
    ~ScriptedRandom() override { stream_.SetSource(nullptr); }
    ScriptedRandom(const ScriptedRandom&) = delete;
    ScriptedRandom& operator=(const ScriptedRandom&) = delete;

    std::deque<int> ints;
    std::deque<float> floats;
    std::vector<std::pair<int, int>> intRanges;
    std::vector<std::pair<float, float>> floatRanges;

    int Range(int min, int max) override {
        intRanges.emplace_back(min, max);
        if (ints.empty()) return min;
        const int v = ints.front();
        ints.pop_front();
        return v;
    }
    float Range(float min, float max) override {
        floatRanges.emplace_back(min, max);
        if (floats.empty()) return min;
        const float v = floats.front();
        floats.pop_front();
        return v;
    }

private:
    engine::Random& stream_;
};

} // namespace bulwark::test
