#include "engine/ui/RawImage.h"

#include "engine/Image.h"
#include "engine/RenderBackend.h"

namespace bulwark::engine {

void RawImage::SetTexture(const Image* image) {
    ownedTexture_.reset();
    texture_ = image;
}

void RawImage::SetTexture(std::shared_ptr<const Image> image) {
    ownedTexture_ = std::move(image);
    texture_ = ownedTexture_.get();
}

void RawImage::Draw(const UIDrawArgs& args) {
    const Color c = DrawColor(args.alpha);
    if (c.a <= 0) return;
    if (texture_ && !texture_->Empty()) args.backend.DrawImage(*texture_, args.rect, c);
    else args.backend.FillRect(args.rect, c);
}

} // namespace bulwark::engine
