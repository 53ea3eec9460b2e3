#pragma once
// At start deactivates its object when the local date and time is at or after 00:00
// of year-month-day (read from the World's clock). The date is looked at only then.
// A day, month and year that form no date (the zeros of an unset one) only log an error.
#include "behaviours/LocalDate.h"
#include "engine/Component.h"

#include <cstdint>

namespace bulwark {

class DisableAfterDate : public engine::Component {
public:
    std::int32_t day = 0, month = 0, year = 0;
    // runtime
    LocalTime disableOnDate{};

    void Start() override;
};

} // namespace bulwark
