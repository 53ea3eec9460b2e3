#pragma once
// A button target: no ads for a number of hours (pushes the next-ad date).
#include "engine/Component.h"

#include <cstdint>

namespace bulwark {

class RemoveAdsScript : public engine::Component {
public:
    void RemoveAdsForHours(std::int32_t hours);
};

} // namespace bulwark
