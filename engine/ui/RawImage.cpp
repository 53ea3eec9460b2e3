/*
 * Paints the given window rectangle with the held texture, or with a plain fill when that is not
 * drawable.
 */
#include "engine/ui/RawImage.h"

#include "engine/Image.h"
#include "engine/RenderBackend.h"

namespace bulwark::engine {

void RawImage::Draw(const UIDrawArgs& args) {
    const Color c = DrawColor(args.alpha);
    if (c.a <= 0) return;
    if (texture_.Drawable()) args.backend.DrawImage(*texture_.get(), args.rect, c);
    else args.backend.FillRect(args.rect, c);
}

} // namespace bulwark::engine
