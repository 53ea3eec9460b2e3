#pragma once
// An orthographic camera looking along +z from its object's position. It keeps a world
// rectangle (viewSize plus `margin` on every side, centred on the camera) in view at
// the largest uniform scale that fits the output, so the layout never stretches; the
// output's leftover bands are letterbox bars (or, with letterbox off, more world).
//
// The main camera is the first enabled camera on an object tagged "MainCamera", else
// the first enabled camera. The Renderer tells cameras the output size every frame;
// without a Renderer they assume SetScreenSize() (default 1080 x 1920, like the UI).
// Screen points are output pixels, origin top-left, y down.
//
// ScreenPointToRay starts the ray on the near plane (camera z + nearClipPlane) and
// points along +z: keep the camera behind what it looks at (e.g. at z = -10).
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/render/Ray.h"
#include "engine/render/ScreenMapping.h"

#include <vector>

namespace bulwark::engine {

class World;

class Camera : public Component {
public:
    static constexpr const char* kMainCameraTag = "MainCamera";

    Vec2 viewSize{15, 21};  // world units that must stay visible
    float margin = 0.5f;    // world units kept visible around viewSize
    bool letterbox = true;  // bars outside the framed area
    Color backgroundColor = Color::FromRGB(0x1E2230);
    Color letterboxColor{0, 0, 0, 1};
    float nearClipPlane = 0.3f;

    static Camera* Main(World& world);
    // The enabled cameras of `world`, in the order they were enabled (out is cleared first).
    static void EnabledIn(const World& world, std::vector<Camera*>& out);

    // Centres the camera on `worldRect` (x, y bottom-left) and frames it with `margin`.
    void FrameRect(RectF worldRect, float margin);

    void SetScreenSize(IVec2 pixels);
    IVec2 ScreenSize() const { return screen_; }
    int pixelWidth() const { return screen_.x; }
    int pixelHeight() const { return screen_.y; }

    ScreenMapping Mapping() const { return MappingFor(screen_); }
    ScreenMapping MappingFor(IVec2 screenPixels) const;
    RectF Viewport() const { return Mapping().viewport; }
    float PixelsPerUnit() const { return Mapping().pixelsPerUnit; }

    Vec2 WorldToScreen(Vec3 world) const { return Mapping().ToScreen(world); }
    Vec2 ScreenToWorld(Vec2 screen) const { return Mapping().ToWorld(screen); }
    Ray ScreenPointToRay(Vec2 screen) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    IVec2 screen_{1080, 1920};
};

} // namespace bulwark::engine
