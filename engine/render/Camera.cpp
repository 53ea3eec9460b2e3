/*
 * Converts between world units and output pixels for a camera, and finds the cameras of a world.
 * OnEnable and OnDisable maintain one process-wide list under g_enabledLock, which Main and
 * EnabledIn filter by world. MappingFor works out scale, centres and viewport afresh from the
 * public fields and the Transform on each call, so edits to them need no refresh.
 */
#include "engine/render/Camera.h"

#include "engine/GameObject.h"
#include "engine/World.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace bulwark::engine {

namespace {

// Enabled cameras of every world, in the order they were enabled. Few and rarely
// changing; readers filter by world. Worlds on other threads change it too, hence the
// lock; a camera of another world is only compared, never touched.
std::mutex g_enabledLock;

// Hold g_enabledLock for as long as the returned reference is in use.
std::vector<Camera*>& Enabled() {
    static std::vector<Camera*> cameras;
    return cameras;
}

float Positive(float v, float fallback) { return std::isfinite(v) && v > 0 ? v : fallback; }

} // namespace

void Camera::EnabledIn(const World& world, std::vector<Camera*>& out) {
    out.clear();
    const std::lock_guard lock(g_enabledLock);
    for (Camera* c : Enabled())
        if (&c->world() == &world) out.push_back(c);
}

void Camera::OnEnable() {
    const std::lock_guard lock(g_enabledLock);
    auto& list = Enabled();
    // Enabling twice must not list a camera twice, or EnabledIn would report it twice.
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Camera::OnDisable() {
    const std::lock_guard lock(g_enabledLock);
    std::erase(Enabled(), this);
}

Camera* Camera::Main(World& world) {
    Camera* first = nullptr;
    {
        // This block ends the lock before the lookup below. The mutex is not recursive, so
        // enabling a camera while this thread still held it would hang.
        const std::lock_guard lock(g_enabledLock);
        for (Camera* c : Enabled()) {
            if (&c->world() != &world || !c->gameObject().activeInHierarchy()) continue;
            if (c->gameObject().CompareTag(kMainCameraTag)) return c;
            if (!first) first = c;
        }
    }
    if (first) return first;
    // Not enabled yet (asked from an Awake earlier in the same build): look them up.
    thread_local std::vector<Camera*> found;
    found.clear();
    world.FindObjectsOfType(found);
    for (Camera* c : found) {
        if (!c->enabled()) continue;
        if (c->gameObject().CompareTag(kMainCameraTag)) return c;
        if (!first) first = c;
    }
    return first;
}

void Camera::FrameRect(RectF worldRect, float frameMargin) {
    const Vec3 p = transform().position();
    transform().SetPosition({worldRect.x + worldRect.w * 0.5f, worldRect.y + worldRect.h * 0.5f, p.z});
    viewSize = {worldRect.w, worldRect.h};
    margin = frameMargin;
}

// At least one pixel per axis, so the scale never becomes zero.
void Camera::SetScreenSize(IVec2 pixels) { screen_ = glm::max(pixels, IVec2(1, 1)); }

ScreenMapping Camera::MappingFor(IVec2 screenPixels) const {
    const Vec2 screen = glm::max(Vec2(screenPixels), Vec2(1, 1));
    const float m = std::isfinite(margin) ? std::max(margin, 0.0f) : 0.0f;
    const Vec2 framed{Positive(viewSize.x, 1) + 2 * m, Positive(viewSize.y, 1) + 2 * m};
    ScreenMapping map;
    // The tighter axis decides. The default 15 x 21 view with margin 0.5 frames 16 x 22 units; on
    // 1080 x 1920 that allows 67.5 or about 87.3 pixels per unit, so 67.5 wins and the letterboxed
    // viewport is 1485 high, starting at y = 217.5.
    map.pixelsPerUnit = std::min(screen.x / framed.x, screen.y / framed.y);
    map.screenCentre = screen * 0.5f;
    const Vec3 p = transform().position();
    map.worldCentre = {p.x, p.y};
    if (letterbox) {
        const Vec2 size = framed * map.pixelsPerUnit;
        map.viewport = {map.screenCentre.x - size.x * 0.5f, map.screenCentre.y - size.y * 0.5f, size.x, size.y};
    } else {
        map.viewport = {0, 0, screen.x, screen.y};
    }
    return map;
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
    const Vec2 w = ScreenToWorld(screen);
    return Ray({w.x, w.y, transform().position().z + nearClipPlane}, {0, 0, 1});
}

} // namespace bulwark::engine
