#pragma once
// A thick line through a list of points. With useWorldSpace the points are world
// positions; otherwise they are local to the object and follow its transform. `width`
// is in world units and is not scaled by the object. Fewer than two points draw nothing.
#include "engine/Math.h"
#include "engine/render/RendererComponent.h"

#include <span>
#include <vector>

namespace bulwark::engine {

class LineRenderer : public RendererComponent {
public:
    bool useWorldSpace = true;
    float width = 0.1f;
    Color color{1, 1, 1, 1};

    int positionCount() const { return static_cast<int>(positions_.size()); }
    // Grows with points at the origin or cuts the list; keeps the storage.
    void SetPositionCount(int count);
    // Out-of-range indices are ignored (and read as the origin).
    void SetPosition(int index, Vec3 position);
    Vec3 GetPosition(int index) const;
    void SetPositions(std::span<const Vec3> positions);
    const std::vector<Vec3>& positions() const { return positions_; }
    void SetColor(Color c) { color = c; }

    void Draw(RenderBackend& backend, const ScreenMapping& mapping) override;

private:
    std::vector<Vec3> positions_;
    std::vector<Vec2> screen_; // reused pixel points
};

} // namespace bulwark::engine
