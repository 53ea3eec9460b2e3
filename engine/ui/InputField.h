#pragma once
// A single-line text entry. A press on it gives it the keyboard focus (a press
// anywhere else takes the focus away); while focused, the text typed each frame
// (Input::TextTyped(), control characters dropped) is appended, Backspace removes the
// last character and Return ends editing. Ending the edit by Return or by a press
// elsewhere runs onEndEdit with the text; every change runs onValueChanged. When the
// field is deactivated while focused it loses the focus without an onEndEdit.
//
// Drawn in component order (add a background UIImage before the InputField): the text,
// or the placeholder while the text is empty, left-aligned and vertically centred,
// `padding` canvas units in from the left, clipped to the rectangle and shifted left
// when it is too long so the end stays visible; a blinking caret while focused.
// characterLimit counts characters (code points); 0 means no limit.
#include "engine/Signal.h"
#include "engine/ui/UIElement.h"

#include <string>
#include <string_view>

namespace bulwark::engine {

class Input;

class InputField : public UIElement {
public:
    std::string placeholder;
    float fontSize = 40;
    float padding = 16;
    bool bold = false;
    Color textColor{0.1f, 0.1f, 0.1f, 1.0f};
    Color placeholderColor{0.5f, 0.5f, 0.5f, 0.8f};
    int characterLimit = 0;
    bool interactable = true;
    Signal<InputField, const std::string&> onValueChanged;
    Signal<InputField, const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    // Replaces the text (cut to characterLimit); runs onValueChanged when it changed.
    void SetText(std::string_view text);
    bool isFocused() const { return focused_; }
    // Takes or gives up the focus through the world's UISystem (no system: no focus).
    void ActivateInputField();
    void DeactivateInputField();

    bool IsRaycastTarget() const override { return true; }
    bool HandlesPress() const override { return true; }
    void Draw(const UIDrawArgs& args) override;
    void OnDisable() override;

    // Called by the UISystem.
    void SetFocused(bool focused) { focused_ = focused; }
    void EndEdit() { onEndEdit.Emit(text_); }
    // Applies this frame's typing; returns true when Return ended the edit.
    bool ProcessTyping(const Input& input);

private:
    void Append(std::string_view utf8);
    std::string text_;
    bool focused_ = false;
};

} // namespace bulwark::engine
