/*
 * Collects the world's enabled renderers, sorts them and draws them through a camera, either into
 * the backend's frame or into an off-screen picture. In a frame, BeginFrame() sizes the cameras,
 * Render() opens the backend frame and draws, and Present() closes it. frameOpen_ ties the last
 * two together, so a second Present() without a new Render() does nothing. Both kinds of picture
 * go through DrawWorld(), but with separate order lists, so an off-screen pass leaves
 * LastDrawOrder() unchanged.
 */
#include "engine/render/Renderer.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/RenderBackend.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/RendererComponent.h"

#include <algorithm>

namespace bulwark::engine {

// The backend is borrowed: the destructor does not free it, and null is a valid value.
Renderer::Renderer(RenderBackend* backend) : backend_(backend) {
    registered_.reserve(256);
    order_.reserve(256);
    sortKeys_.reserve(256);
}

Renderer::~Renderer() = default;

IVec2 Renderer::ScreenSize() const { return backend_ ? glm::max(backend_->Size(), IVec2(1, 1)) : screen_; }

void Renderer::Register(RendererComponent& r) {
    // The search keeps a renderer from being drawn twice, since the scan in EnsureScanned() also
    // finds those that have already registered themselves.
    if (std::find(registered_.begin(), registered_.end(), &r) == registered_.end()) registered_.push_back(&r);
}

void Renderer::Unregister(RendererComponent& r) { std::erase(registered_, &r); }

// Clears the order lists too, so LastDrawOrder() keeps no pointer to a destroyed component.
// sortKeys_ can be left alone because DrawWorld() empties it before use.
void Renderer::OnComponentDestroyed(Component& component) {
    if (auto* r = dynamic_cast<RendererComponent*>(&component)) {
        Unregister(*r);
        std::erase(order_, r);
        std::erase(offscreenOrder_, r);
    }
}

void Renderer::EnsureScanned(World& world) {
    world_ = &world;
    // world_ is updated on every call, but the scan runs only once; after it, renderers arrive
    // through Register().
    if (scanned_) return;
    scanned_ = true;
    // Renderers enabled before this system was added did not find it.
    std::vector<RendererComponent*> found;
    world.FindObjectsOfType(found);
    for (RendererComponent* r : found)
        if (r->isActiveAndEnabled()) Register(*r);
}

void Renderer::UpdateCameras(World& world, IVec2 size) {
    Camera::EnabledIn(world, cameras_);
    for (Camera* c : cameras_) c->SetScreenSize(size);
}

void Renderer::BeginFrame(World& world) {
    EnsureScanned(world);
    // Before Update, so pointer rays of this frame use this frame's output size.
    UpdateCameras(world, ScreenSize());
}

void Renderer::DrawWorld(const ScreenMapping& mapping, std::vector<RendererComponent*>& order) {
    // Keys first: a world position per comparison would walk the hierarchy each time.
    std::vector<SortKey>& keys = sortKeys_;
    // Layer, then order in layer, then the farther object first, then creation order.
    auto drawsBefore = [](const SortKey& a, const SortKey& b) {
        // The layer outranks everything else: layer -1 with order 9 is drawn before layer 0 with
        // order 0.
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        if (a.z != b.z) return a.z > b.z;
        // std::sort does not keep equal elements in place, so without this last key overlapping
        // ties could swap. OnEnable() takes a new serial each time, which puts a renderer enabled
        // again on top of its ties.
        return a.serial < b.serial;
    };
    keys.clear();
    for (RendererComponent* r : registered_)
        if (r->isActiveAndEnabled())
            keys.push_back({r->sortingLayer, r->orderInLayer, r->transform().position().z, r->serial(), r});
    std::sort(keys.begin(), keys.end(), drawsBefore);
    order.clear();
    for (const SortKey& k : keys) order.push_back(k.renderer);
    for (RendererComponent* r : order) r->Draw(*backend_, mapping);
}

void Renderer::Render(World& world) {
    EnsureScanned(world);
    if (!backend_) return;
    const IVec2 size = ScreenSize();
    // Repeated after BeginFrame() so cameras enabled in between, and a changed output size, are
    // picked up before the mapping is made.
    UpdateCameras(world, size);
    Camera* camera = Camera::Main(world);
    if (!camera) {
        // Logs once for each stretch without a camera; finding one again resets the flag.
        if (!warnedNoCamera_) Log::Warning("Render: the scene has no camera; drawing nothing");
        warnedNoCamera_ = true;
        // A black frame is still opened, so the UI can draw and Present() has a frame to end.
        backend_->BeginFrame({0, 0, 0, 1});
        frameOpen_ = true;
        order_.clear();
        return;
    }
    warnedNoCamera_ = false;
    const ScreenMapping mapping = camera->MappingFor(size);
    backend_->BeginFrame(camera->letterbox ? camera->letterboxColor : camera->backgroundColor);
    frameOpen_ = true;
    if (camera->letterbox) {
        // Bars of the background's own colour need no second fill (a full screen of pixels).
        if (camera->letterboxColor != camera->backgroundColor || camera->backgroundColor.a < 1.0f)
            backend_->FillRect(mapping.viewport, camera->backgroundColor);
        backend_->PushClip(mapping.viewport);
    }
    DrawWorld(mapping, order_);
    if (camera->letterbox) backend_->PopClip();
}

void Renderer::EndOfFrame(World& world) { Present(world); }

void Renderer::Present(World&) {
    if (!frameOpen_ || !backend_) return;
    frameOpen_ = false;
    backend_->EndFrame();
}

bool Renderer::CaptureFrame(Image& out) {
    if (!backend_) {
        Log::Error("Render: no output to capture");
        return false;
    }
    return backend_->Capture(out);
}

bool Renderer::SaveScreenshot(const std::string& path) {
    if (!CaptureFrame(capture_)) return false;
    return capture_.SavePNG(path);
}

bool Renderer::RenderToImage(Image& out, int width, int height) {
    // world_ stays null until the first BeginFrame() or Render(), so an earlier call ends in the
    // error below.
    if (Camera* camera = world_ ? Camera::Main(*world_) : nullptr) return RenderToImage(*camera, out, width, height);
    Log::Error("Render: no camera to render; the picture is black");
    out.Resize(std::max(width, 1), std::max(height, 1), {0, 0, 0, 1});
    return false;
}

bool Renderer::RenderToImage(const Camera& camera, Image& out, int width, int height) {
    const IVec2 size{std::max(width, 1), std::max(height, 1)};
    if (!backend_) {
        Log::Error("Render: no output to render the camera with; the picture is black");
        out.Resize(size.x, size.y, {0, 0, 0, 1});
        return false;
    }
    const ScreenMapping mapping = camera.MappingFor(size);
    // If the off-screen pass cannot start, the caller still gets an opaque black picture of the
    // requested size.
    if (!backend_->BeginOffscreen(size, camera.letterbox ? camera.letterboxColor : camera.backgroundColor)) {
        out.Resize(size.x, size.y, {0, 0, 0, 1});
        return false;
    }
    if (camera.letterbox) {
        backend_->FillRect(mapping.viewport, camera.backgroundColor);
        backend_->PushClip(mapping.viewport);
    }
    DrawWorld(mapping, offscreenOrder_);
    if (camera.letterbox) backend_->PopClip();
    return backend_->EndOffscreen(out);
}

} // namespace bulwark::engine
