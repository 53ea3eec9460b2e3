#pragma once
// The picture a UI graphic shows: borrowed (the caller keeps it alive) or shared.
#include "engine/Image.h"

#include <memory>
#include <utility>

namespace bulwark::engine {

class HeldImage {
public:
    void Set(const Image* image) {
        owned_.reset();
        image_ = image;
    }
    void Set(std::shared_ptr<const Image> image) {
        owned_ = std::move(image);
        image_ = owned_.get();
    }
    const Image* get() const { return image_; }
    // Something to draw: set and not empty.
    bool Drawable() const { return image_ && !image_->Empty(); }

private:
    const Image* image_ = nullptr;
    std::shared_ptr<const Image> owned_;
};

} // namespace bulwark::engine
