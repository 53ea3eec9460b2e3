/*
 * Resolves the input field in Start and, when SendAnalyticsInfo is called, measures its text and
 * logs it as an event.
 */
#include "behaviours/SendAnalyticsMessage.h"

#include "engine/World.h"
#include "engine/services/Analytics.h"
#include "engine/ui/InputField.h"

namespace bulwark {

// Counts lead bytes only, without checking that the text is well formed: a one-byte, a two-byte
// and a four-byte character make 1 + 1 + 2 = 4 units from 7 bytes.
std::size_t SendAnalyticsMessage::Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (const char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b & 0xC0) == 0x80) continue;  // continuation byte
        units += b >= 0xF0 ? 2 : 1;        // four-byte sequences are surrogate pairs
    }
    return units;
}

void SendAnalyticsMessage::Start() {
    if (!inputField) inputField = GetComponent<engine::InputField>();
}

void SendAnalyticsMessage::SendAnalyticsInfo() {
    const engine::InputField* field = inputField.Get();
    if (!field) return;
    const std::string& text = field->text();
    // The sign is tested first because the cast would turn -1 into a huge length; a negative
    // minimum thus lets even empty text through.
    if (minCharacterCount >= 0 && Utf16Length(text) <= static_cast<std::size_t>(minCharacterCount)) return;
    world().services().analytics->LogEvent(messageKey, {{"value", text}});
}

} // namespace bulwark
