#pragma once
// Unclamped linear remapping: values outside the input range map outside the output
// range. An empty input range (from == to) yields an infinite or NaN result.
namespace bulwark {

class Remap {
public:
    static constexpr float RemapFloat(float value, float inputFrom, float inputTo, float outputFrom,
                                      float outputTo) {
        return outputFrom + (value - inputFrom) / (inputTo - inputFrom) * (outputTo - outputFrom);
    }
};

} // namespace bulwark
