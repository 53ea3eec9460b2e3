#pragma once
// Sends what the player typed into inputField (the one on this object when unset) to
// the World's analytics as the event messageKey with the text as its "value", when the text is longer
// than minCharacterCount UTF-16 code units: at the defaults a "BugReport" of 16
// characters or more. Shorter texts send nothing.
#include "engine/Component.h"
#include "engine/Object.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace bulwark {

namespace engine {
class InputField;
}

class SendAnalyticsMessage : public engine::Component {
public:
    engine::Ref<engine::InputField> inputField;
    std::string messageKey = "BugReport";
    std::int32_t minCharacterCount = 15;

    // Length of UTF-8 text in UTF-16 code units (a character beyond U+FFFF counts two).
    static std::size_t Utf16Length(std::string_view utf8);

    void SendAnalyticsInfo();

    void Start() override;
};

} // namespace bulwark
