#pragma once
// Draws an index by weights: weight i is probabilities[i] (or 1 - it when favouring low
// values) raised to equalizeFactor. An exponent below 1 pulls the weights together, above
// 1 spreads them, 0 makes every weight 1. A draw on a shared boundary goes to the earlier
// entry; an empty input, or weights that are not numbers, give 0.
#include <cstdint>
#include <span>
#include <vector>

namespace bulwark {

namespace engine {
class Random;
}

class ProbabilityPicker {
public:
    struct ProbabilityPickerData {
        float probabilityMinRange = 0;
        float probabilityMaxRange = 0;
        std::int32_t myID = 0;
        ProbabilityPickerData() = default;
        ProbabilityPickerData(float minRange, float maxRange, int id)
            : probabilityMinRange(minRange), probabilityMaxRange(maxRange), myID(id) {}
    };

    static int GetIDByProbability(engine::Random& random, std::span<const float> probabilities, float equalizeFactor, bool favorLowValues);
    static int GetIDByProbability(engine::Random& random, const std::vector<float>& probabilities, float equalizeFactor, bool favorLowValues);
};

} // namespace bulwark
