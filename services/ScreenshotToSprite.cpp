/*
 * Makes a picture of the main camera's size, rendered or plain black, and shows it in the UI
 * image. OnEnable has to run first, since it looks up the camera and the image, once; both picture
 * methods then store their result in _screenShot and finish in ShowPicture.
 */
#include "services/ScreenshotToSprite.h"

#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UIImage.h"

namespace bulwark {

void ScreenshotToSprite::OnEnable() {
    if (taken_) return;
    taken_ = true;
    _camera = engine::Camera::Main(world());
    myImage = GetComponent<engine::UIImage>();
}

void ScreenshotToSprite::TakeScreenShot() {
    engine::Camera* camera = _camera.Get();
    if (!camera) {
        engine::Log::Warning("ScreenshotToSprite: no main camera to render");
        return;
    }
    // A new image for each shot leaves the previous one unchanged for a caller that copied the
    // pointer from Picture().
    auto picture = std::make_shared<engine::Image>();
    if (engine::Renderer* renderer = world().GetSystem<engine::Renderer>())
        renderer->RenderToImage(*camera, *picture, camera->pixelWidth(), camera->pixelHeight());
    else
        picture->Resize(camera->pixelWidth(), camera->pixelHeight(), {0, 0, 0, 1});
    _screenShot = std::move(picture);
    ShowPicture(kScreenshotName);
}

void ScreenshotToSprite::TakeBlackScreenshot() {
    engine::Camera* camera = _camera.Get();
    if (!camera) {
        engine::Log::Warning("ScreenshotToSprite: no main camera to measure");
        return;
    }
    _screenShot = std::make_shared<engine::Image>(camera->pixelWidth(), camera->pixelHeight(), engine::Color{0, 0, 0, 1});
    ShowPicture(kBlackName);
}

void ScreenshotToSprite::ShowPicture(const char* name) {
    pictureName_ = name;
    // Without a UI image the picture and its name are still kept for the accessors.
    if (auto* image = myImage.Get()) {
        image->SetSprite(_screenShot);
        image->SetEnabled(true);
    }
}

void ScreenshotToSprite::DisableSprite() {
    if (auto* image = myImage.Get()) image->SetEnabled(false);
}

} // namespace bulwark
