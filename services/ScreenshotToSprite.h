#pragma once
// Shows a picture of the game in the UI image on its own object: the main camera's view
// rendered off screen (TakeScreenShot), or an all-black picture of the camera's size
// (TakeBlackScreenshot). Each picture replaces the last; DisableSprite hides the image.
#include "engine/Component.h"
#include "engine/Object.h"

#include <memory>
#include <string>

namespace bulwark {

namespace engine {
class Camera;
class Image;
class UIImage;
} // namespace engine

class ScreenshotToSprite : public engine::Component {
public:
    static constexpr const char* kScreenshotName = "screenshot_sprite";
    static constexpr const char* kBlackName = "black_screenshot_sprite";

    void TakeScreenShot();
    void TakeBlackScreenshot();
    void DisableSprite();

    // The picture shown last, and the name it was given.
    const std::shared_ptr<const engine::Image>& Picture() const { return _screenShot; }
    const std::string& PictureName() const { return pictureName_; }

    void OnEnable() override;

private:
    void ShowPicture(const char* name);

    engine::Ref<engine::Camera> _camera;
    std::shared_ptr<const engine::Image> _screenShot;
    engine::Ref<engine::UIImage> myImage;
    std::string pictureName_;
    bool taken_ = false;
};

} // namespace bulwark
