/*
 * Edits and draws one line of UTF-8 text. SetText and typing both add characters through Append,
 * which filters them and applies the limit, and listeners run only once the new text is in place.
 * Where a UISystem exists, activating or deactivating the field asks it to move the focus instead
 * of changing focused_ here.
 */
#include "engine/ui/InputField.h"

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/RenderBackend.h"
#include "engine/World.h"
#include "engine/ui/UISystem.h"

#include <algorithm>
#include <cmath>

namespace bulwark::engine {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx, so any other byte is counted as the start of a
// character.
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

int CountCodePoints(std::string_view s) {
    int n = 0;
    for (unsigned char b : s) n += !IsContinuation(b);
    return n;
}

// Strips trailing continuation bytes and then the lead byte, so a two-byte character such as C3 A9
// goes in one step.
void PopCodePoint(std::string& s) {
    while (!s.empty() && IsContinuation(static_cast<unsigned char>(s.back()))) s.pop_back();
    if (!s.empty()) s.pop_back();
}

constexpr float kCaretHalfPeriod = 0.53f;

} // namespace

void InputField::SetText(std::string_view text) {
    if (text == text_) return;
    std::string before;
    before.swap(text_);  // keeps `text` valid if it points into the old text
    Append(text);
    // Compares the result after the limit: with a limit of 3 and "abc" held, setting "abcd" ends
    // as "abc" again and signals nothing.
    if (text_ != before) onValueChanged.Emit(text_);
}

void InputField::Append(std::string_view utf8) {
    int count = CountCodePoints(text_);
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        std::size_t len = 1;
        while (i + len < utf8.size() && IsContinuation(static_cast<unsigned char>(utf8[i + len]))) ++len;
        const bool control = lead < 0x20 || lead == 0x7F;
        // Continuation bytes with no lead byte are skipped as one run and do not count towards the
        // limit.
        if (!control && !IsContinuation(lead)) {
            // Stops before a whole character, so the limit never splits one; text already longer
            // than a lowered limit is not cut here.
            if (characterLimit > 0 && count >= characterLimit) break;
            text_.append(utf8.substr(i, len));
            ++count;
        }
        i += len;
    }
}

bool InputField::ProcessTyping(const Input& input) {
    const std::size_t before = text_.size();
    const std::string_view typed = input.TextTyped();
    bool changed = false;
    if (!typed.empty()) {
        Append(typed);
        // Append only adds, so a different size is enough to show a change.
        changed = text_.size() != before;
    }
    // Runs after the typed text, so typing and Backspace in the same frame remove the character
    // just typed.
    if (input.KeyDown(Key::Backspace) && !text_.empty()) {
        PopCodePoint(text_);
        changed = true;
    }
    if (changed) onValueChanged.Emit(text_);
    // Return is only reported to the caller, after onValueChanged has run; this method does not
    // call EndEdit.
    return input.KeyDown(Key::Return);
}

void InputField::ActivateInputField() {
    if (!isActiveAndEnabled()) return;
    if (UISystem* ui = world().GetSystem<UISystem>()) ui->SetFocus(this);
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // With no UISystem to clear the flag through, the field clears it itself.
    if (UISystem* ui = world().GetSystem<UISystem>()) ui->SetFocus(nullptr);
    else focused_ = false;
}

void InputField::OnDisable() {
    if (!focused_) return;
    focused_ = false;
    if (UISystem* ui = world().GetSystem<UISystem>()) ui->DropFocus(*this);
}

void InputField::Draw(const UIDrawArgs& args) {
    const RectF& r = args.rect;
    if (r.w <= 0 || r.h <= 0) return;
    RenderBackend& b = args.backend;
    const float px = fontSize * args.pixelsPerUnit.y;
    if (px <= 0) return;
    const bool empty = text_.empty();
    const float left = r.x + padding * args.pixelsPerUnit.x;
    const float inner = r.w - 2 * padding * args.pixelsPerUnit.x;
    // An empty text has width 0, which puts the caret at the left edge of the placeholder.
    const float width = empty ? 0.0f : b.MeasureText(text_, px, bold).x;
    // Text 300 wide in an inner width of 200 moves 100 to the left, so its end meets the right
    // padding; shorter text is not moved.
    const float x = left - std::max(0.0f, width - inner);
    const float midY = r.y + r.h * 0.5f;

    b.PushClip(r);
    const std::string& shown = empty ? placeholder : text_;
    Color c = empty ? placeholderColor : textColor;
    c.a *= args.alpha;
    if (!shown.empty() && c.a > 0) b.DrawText(shown, {x, midY}, px, c, TextAlign::Left, TextVAlign::Middle, bold);
    // The caret shows for the first 0.53 of each 1.06 of args.time and is hidden for the rest.
    if (focused_ && std::fmod(args.time, 2 * kCaretHalfPeriod) < kCaretHalfPeriod) {
        Color caret = textColor;
        caret.a *= args.alpha;
        const float h = px * 1.1f;
        // Height and width follow the font size, with at least 2 pixels of width so that small
        // text keeps a visible caret.
        b.FillRect({x + width, midY - h * 0.5f, std::max(2.0f, px * 0.06f), h}, caret);
    }
    b.PopClip();
}

} // namespace bulwark::engine
