#include "engine/ui/UIText.h"

namespace bulwark::engine {

void UIText::Draw(const UIDrawArgs& args) {
    if (text_.empty()) return;
    const Color c = DrawColor(args.alpha);
    const float pixelHeight = fontSize * args.pixelsPerUnit.y;
    if (c.a <= 0 || pixelHeight <= 0) return;
    const RectF& r = args.rect;
    Vec2 anchor{r.x, r.y};
    if (alignment == TextAlign::Center) anchor.x += r.w * 0.5f;
    else if (alignment == TextAlign::Right) anchor.x += r.w;
    if (verticalAlignment == TextVAlign::Middle) anchor.y += r.h * 0.5f;
    else if (verticalAlignment == TextVAlign::Bottom) anchor.y += r.h;
    args.backend.DrawText(text_, anchor, pixelHeight, c, alignment, verticalAlignment, bold);
}

} // namespace bulwark::engine
