#pragma once
// Shows an engine::Image (a screenshot, a downloaded icon) stretched over its UI
// rectangle, tinted by `color`. Without a texture it fills the rectangle in `color`.
// The texture is borrowed (the caller keeps it alive) or shared; the backend re-uploads
// it when its contents change (Image::Version()).
#include "engine/ui/Graphic.h"
#include "engine/ui/HeldImage.h"

#include <memory>

namespace bulwark::engine {

class RawImage : public Graphic {
public:
    void SetTexture(const Image* image) { texture_.Set(image); }  // borrowed
    void SetTexture(std::shared_ptr<const Image> image) { texture_.Set(std::move(image)); }
    const Image* texture() const { return texture_.get(); }

    void Draw(const UIDrawArgs& args) override;

private:
    HeldImage texture_;
};

} // namespace bulwark::engine
