/*
 * Issues at most one backend call per draw; a drawable sprite takes precedence over the shape.
 */
#include "engine/ui/UIImage.h"

#include "engine/Image.h"
#include "engine/RenderBackend.h"

#include <algorithm>

namespace bulwark::engine {

void UIImage::Draw(const UIDrawArgs& args) {
    const Color c = DrawColor(args.alpha);
    if (c.a <= 0) return;
    if (sprite_.Drawable()) {
        args.backend.DrawImage(*sprite_.get(), args.rect, c);
        return;
    }
    const RectF& r = args.rect;
    switch (shape) {
    case ImageShape::Rect:
        args.backend.FillRect(r, c);
        break;
    case ImageShape::RoundedRect: {
        const float ppu = std::min(args.pixelsPerUnit.x, args.pixelsPerUnit.y);
        // Half the shorter side caps the radius, so on a 100 x 40 pixel rectangle a radius of 30
        // becomes 20. The smaller axis scale is used because the corners have a single radius.
        const float radius = std::clamp(cornerRadius * ppu, 0.0f, std::min(r.w, r.h) * 0.5f);
        if (radius <= 0) args.backend.FillRect(r, c);
        else args.backend.FillRoundedRect(r, radius, c);
        break;
    }
    case ImageShape::Circle:
        args.backend.FillCircle({r.x + r.w * 0.5f, r.y + r.h * 0.5f}, std::min(r.w, r.h) * 0.5f, c);
        break;
    }
}

} // namespace bulwark::engine
