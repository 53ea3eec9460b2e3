#pragma once
// How one camera maps world units to output pixels this frame: uniform scale, world y up
// and screen y down, the camera's centre at the centre of its viewport. A plain value;
// Camera::Mapping() makes one.
#include "engine/Math.h"

namespace bulwark::engine {

struct ScreenMapping {
    Vec2 worldCentre{0, 0};   // world point at the viewport centre
    Vec2 screenCentre{0, 0};  // pixels
    float pixelsPerUnit = 1;
    RectF viewport{};         // pixels: the framed area, inside the bars when letterboxed

    Vec2 ToScreen(Vec3 world) const {
        return {screenCentre.x + (world.x - worldCentre.x) * pixelsPerUnit,
                screenCentre.y - (world.y - worldCentre.y) * pixelsPerUnit};
    }
    // A world-space direction or extent as a pixel vector (y flipped).
    Vec2 ToScreenVector(Vec2 world) const { return {world.x * pixelsPerUnit, -world.y * pixelsPerUnit}; }
    Vec2 ToWorld(Vec2 screen) const {
        return {worldCentre.x + (screen.x - screenCentre.x) / pixelsPerUnit,
                worldCentre.y - (screen.y - screenCentre.y) / pixelsPerUnit};
    }
};

} // namespace bulwark::engine
