#pragma once
// A text label in a UI rectangle. fontSize is in canvas units (the drawn pixel height
// is fontSize times the canvas scale and the local scales); the text is placed in its
// rectangle by `alignment` and `verticalAlignment` (centred by default), lines split
// at '\n', nothing wraps and nothing is clipped. SetText with the same text is free.
#include "engine/RenderBackend.h"
#include "engine/ui/Graphic.h"

#include <string>
#include <string_view>

namespace bulwark::engine {

class UIText : public Graphic {
public:
    float fontSize = 40;
    TextAlign alignment = TextAlign::Center;
    TextVAlign verticalAlignment = TextVAlign::Middle;
    bool bold = false;

    const std::string& text() const { return text_; }
    void SetText(std::string_view text) {
        if (text != text_) text_.assign(text);
    }

    void Draw(const UIDrawArgs& args) override;

private:
    std::string text_;
};

} // namespace bulwark::engine
