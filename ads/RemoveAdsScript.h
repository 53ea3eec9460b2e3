#pragma once
// A button target: no ads for a number of hours (pushes the next-ad date). When
// `confirmation` is set it then says until when, in the device's local time ("No ads
// until 14:05", the date too when that is not today), so the press shows it worked.
#include "engine/Component.h"
#include "engine/Object.h"

#include <cstdint>
#include <string>

namespace bulwark {

namespace engine {
class UIText;
}

class RemoveAdsScript : public engine::Component {
public:
    engine::Ref<engine::UIText> confirmation;

    void RemoveAdsForHours(std::int32_t hours);

    // "No ads until hh:mm" for the local date-time `until`, seen at the local `now`.
    static std::string ConfirmationText(std::int64_t until, std::int64_t now);
};

} // namespace bulwark
