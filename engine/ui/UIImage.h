#pragma once
// A filled shape or a picture in a UI rectangle. Without a sprite it fills its
// rectangle in `color` as a rectangle, a rounded rectangle (cornerRadius in canvas
// units) or a circle (diameter = the shorter side, centred). With a sprite the picture
// is stretched over the rectangle and tinted by `color`, whatever the shape.
// A sprite is either borrowed (the caller keeps it alive) or shared.
#include "engine/ui/Graphic.h"
#include "engine/ui/HeldImage.h"

#include <memory>

namespace bulwark::engine {

enum class ImageShape { Rect, RoundedRect, Circle };

class UIImage : public Graphic {
public:
    ImageShape shape = ImageShape::Rect;
    float cornerRadius = 0;

    void SetSprite(const Image* image) { sprite_.Set(image); }  // borrowed
    void SetSprite(std::shared_ptr<const Image> image) { sprite_.Set(std::move(image)); }
    const Image* sprite() const { return sprite_.get(); }

    void Draw(const UIDrawArgs& args) override;

private:
    HeldImage sprite_;
};

} // namespace bulwark::engine
