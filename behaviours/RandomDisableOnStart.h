#pragma once
// At start draws a whole number 0-99 and deactivates its object when chanceToStay is
// less than the draw: the default 50 keeps it in 51 of 100 starts, 99 or more always,
// a negative value never.
#include "engine/Component.h"

namespace bulwark {

class RandomDisableOnStart : public engine::Component {
public:
    float chanceToStay = 50;

    void Start() override;
};

} // namespace bulwark
