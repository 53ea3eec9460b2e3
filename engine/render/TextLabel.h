#pragma once
// Text standing in the world, anchored at its object's position (plus `offset`):
// `size` is the font size in world units, times the object's y scale. Alignment says
// which point of the text box sits on the anchor. Text is not turned with the object.
#include "engine/Math.h"
#include "engine/RenderBackend.h"
#include "engine/render/RendererComponent.h"

#include <string>

namespace bulwark::engine {

class TextLabel : public RendererComponent {
public:
    float size = 0.5f;
    Vec2 offset{0, 0};
    Color color{1, 1, 1, 1};
    TextAlign alignment = TextAlign::Center;
    TextVAlign verticalAlignment = TextVAlign::Middle;
    bool bold = false;

    const std::string& text() const { return text_; }
    // Reuses the string's storage when it fits, so per-frame updates of short texts
    // (numbers) do not allocate.
    void SetText(std::string_view text);
    void SetColor(Color c) { color = c; }

    void Draw(RenderBackend& backend, const ScreenMapping& mapping) override;

private:
    std::string text_;
};

} // namespace bulwark::engine
