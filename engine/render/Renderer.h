#pragma once
// The world's drawing system. Each frame, in the render phase, it begins the backend's
// frame (bars in the main camera's letterbox colour, the framed area in its background
// colour), draws every active and enabled RendererComponent through the main camera in
// sorting order, clipped to the camera's viewport, and leaves the frame open for the
// UI (add the UISystem after the Renderer so it draws on top). At EndOfFrame, after the
// end-of-frame routines, it presents the frame; the finished picture stays readable
// through CaptureFrame() until the next frame begins.
//
// Without a backend (tests, headless runs with no output) nothing is drawn; cameras are
// still told SetScreenSize(). Per-frame work allocates nothing in steady state.
#include "engine/Image.h"
#include "engine/Math.h"
#include "engine/WorldSystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bulwark::engine {

class Camera;
class RenderBackend;
class RendererComponent;
struct ScreenMapping;

class Renderer : public WorldSystem {
public:
    explicit Renderer(RenderBackend* backend = nullptr);
    ~Renderer() override;

    void SetBackend(RenderBackend* backend) { backend_ = backend; }
    RenderBackend* backend() const { return backend_; }
    // The output size used without a backend (default 1080 x 1920).
    void SetScreenSize(IVec2 size) { screen_ = glm::max(size, IVec2(1, 1)); }
    IVec2 ScreenSize() const;

    // RendererComponents register themselves while enabled.
    void Register(RendererComponent& r);
    void Unregister(RendererComponent& r);

    // The frame drawn so far (or the finished one, until the next frame begins).
    bool CaptureFrame(Image& out);
    // CaptureFrame, written as a PNG file.
    bool SaveScreenshot(const std::string& path);
    // Draws the main camera's view of the world, without the UI, into a w x h picture
    // (off-screen; the frame on screen is left alone). Without a backend or camera it
    // logs, fills `out` with opaque black and returns false.
    bool RenderToImage(Image& out, int width, int height);
    bool RenderToImage(const Camera& camera, Image& out, int width, int height);

    // What the last draw pass drew, in order (tests).
    const std::vector<RendererComponent*>& LastDrawOrder() const { return order_; }

    void BeginFrame(World& world) override;
    void Render(World& world) override;
    void EndOfFrame(World& world) override;
    void Present(World& world) override;
    void OnComponentDestroyed(Component& component) override;

private:
    void EnsureScanned(World& world);
    void UpdateCameras(World& world, IVec2 size);
    void DrawWorld(const ScreenMapping& mapping, std::vector<RendererComponent*>& order);

    RenderBackend* backend_;
    IVec2 screen_{1080, 1920};
    std::vector<RendererComponent*> registered_;
    std::vector<RendererComponent*> order_;
    std::vector<RendererComponent*> offscreenOrder_;
    std::vector<Camera*> cameras_;  // this world's enabled ones, refilled each frame
    struct SortKey {
        int layer, order;
        float z;
        std::uint64_t serial;
        RendererComponent* renderer;
    };
    std::vector<SortKey> sortKeys_;
    Image capture_;
    World* world_ = nullptr;
    bool scanned_ = false;
    bool frameOpen_ = false;
    bool warnedNoCamera_ = false;
};

} // namespace bulwark::engine
