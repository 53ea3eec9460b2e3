/*
 * Lays the weights end to end as ranges on a line, draws one point on it and returns the index of
 * the range it falls in.
 */
#include "common/ProbabilityPicker.h"

#include "engine/Random.h"

#include <cmath>

namespace bulwark {

int ProbabilityPicker::GetIDByProbability(engine::Random& random, std::span<const float> probabilities, float equalizeFactor,
                                          bool favorLowValues) {
    std::vector<ProbabilityPickerData> ranges;
    ranges.reserve(probabilities.size());
    float sum = 0;
    for (std::size_t i = 0; i < probabilities.size(); ++i) {
        const float v = favorLowValues ? 1.0f - probabilities[i] : probabilities[i];
        const float w = std::pow(v, equalizeFactor);
        // With 0.2 and 0.8, exponent 1 and low values favoured, the ranges are 0 to 0.8 and 0.8 to
        // 1, so a draw of 0.5 gives index 0.
        ranges.emplace_back(sum, sum + w, static_cast<int>(i));
        sum += w;
    }
    const float r = random.Range(0.0f, sum);
    for (const auto& d : ranges)
        if (d.probabilityMinRange <= r && r <= d.probabilityMaxRange) return d.myID;
    return 0;  // NaN weights match no range
}

int ProbabilityPicker::GetIDByProbability(engine::Random& random, const std::vector<float>& probabilities, float equalizeFactor,
                                          bool favorLowValues) {
    return GetIDByProbability(random, std::span<const float>(probabilities), equalizeFactor, favorLowValues);
}

} // namespace bulwark
