/*
 * Stores a list of points and, on each draw, maps them all to pixels and hands the backend the
 * whole strip as one polyline, so edits show at the next draw.
 */
#include "engine/render/LineRenderer.h"

#include "engine/GameObject.h"
#include "engine/RenderBackend.h"

#include <algorithm>

namespace bulwark::engine {

void LineRenderer::SetPositionCount(int count) { positions_.resize(static_cast<std::size_t>(std::max(count, 0))); }

void LineRenderer::SetPosition(int index, Vec3 position) {
    if (index >= 0 && index < positionCount()) positions_[static_cast<std::size_t>(index)] = position;
}

Vec3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < positionCount() ? positions_[static_cast<std::size_t>(index)] : Vec3(0, 0, 0);
}

void LineRenderer::SetPositions(std::span<const Vec3> positions) { positions_.assign(positions.begin(), positions.end()); }

void LineRenderer::Draw(RenderBackend& backend, const ScreenMapping& mapping) {
    // Writing the width test as a negation also rejects a NaN width, which a plain width <= 0
    // would let through.
    if (positions_.size() < 2 || color.a <= 0 || !(width > 0)) return;
    screen_.clear();
    const Transform& t = transform();
    for (const Vec3& p : positions_) screen_.push_back(mapping.ToScreen(useWorldSpace ? p : t.TransformPoint(p)));
    backend.DrawPolyline(screen_.data(), static_cast<int>(screen_.size()), width * mapping.pixelsPerUnit, color);
}

} // namespace bulwark::engine
