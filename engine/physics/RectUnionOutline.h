#pragma once
// Outline of the union of axis-aligned rectangles, as closed loops ready for a chain shape.
//
// Contract:
// - Loops hold corner vertices only (no vertex in the middle of a straight side: a ball
//   crossing such a vertex can slip through a chain). Outer loops run counter-clockwise,
//   holes clockwise, so the solid is always on the left of each edge.
// - Where two cells touch only at a corner the trace turns left, so the solid pieces
//   keep separate loops (the solid is 4-connected).
// - Edge coordinates closer than kEdgeMergeTolerance are snapped together (each to the
//   lowest of its group), so blocks between cells never create slivers; as a result
//   neighbouring vertices are always more than kMinVertexDistance apart. A final clean-up
//   still drops near-duplicate vertices and degenerate loops, because the chain shape
//   aborts the program on vertices closer than 0.005.
// - Boxes with a non-finite centre or size, or a size that is not positive, are skipped.
// - Trace() reuses the caller's loop storage and its own scratch: rebuilding an outline of
//   the same size allocates nothing. Not thread-safe; one tracer per thread.
#include "engine/Math.h"

#include <cstdint>
#include <span>
#include <vector>

namespace bulwark::engine {

// A rectangle by centre and half size (both axes positive).
struct AxisBox {
    Vec2 center{0.0f};
    Vec2 halfSize{0.5f};
};

class RectUnionOutline {
public:
    // Coordinates this close are one edge. Twice Box2D's linear slop.
    static constexpr float kEdgeMergeTolerance = 0.01f;
    // Neighbouring output vertices are farther apart than this.
    static constexpr float kMinVertexDistance = 0.01f;
    // Loops enclosing less area than this are dropped.
    static constexpr float kMinLoopArea = 1e-4f;
    // Above this many compressed cells the trace falls back to one loop per box.
    static constexpr std::size_t kMaxCells = 4'000'000;

    // Replaces loopsOut with the outline of the union of boxes.
    void Trace(std::span<const AxisBox> boxes, std::vector<std::vector<Vec2>>& loopsOut);

    // Boxes skipped as invalid by the last Trace().
    int SkippedBoxCount() const { return skipped_; }

    // Removes vertices within kMinVertexDistance of their predecessor and vertices on a
    // straight line through their neighbours, cyclically. Returns false when what is left
    // is not a loop (fewer than 3 vertices or less than kMinLoopArea).
    static bool CleanLoop(std::vector<Vec2>& loop);

    // Signed area (positive for counter-clockwise).
    static float SignedArea(std::span<const Vec2> loop);

private:
    struct Cluster {
        float representative; // the lowest coordinate of the group
    };

    // Distinct edge coordinates of one axis, each mapped to its cluster through a small
    // open-addressing table (most coordinates repeat: sorting only the distinct ones is
    // what keeps a trace of a full field in a few microseconds).
    struct Axis {
        std::vector<float> values;         // distinct, then sorted
        std::vector<Cluster> clusters;
        std::vector<std::uint32_t> keys;   // float bits
        std::vector<std::uint32_t> stamps; // slot in use when equal to `stamp`
        std::vector<int> index;            // cluster of the slot's value
        std::uint32_t stamp = 0;
        std::uint32_t mask = 0;

        // The last two inserts: neighbouring boxes repeat each other's edges.
        float recent[2] = {0.0f, 0.0f};
        std::uint32_t recentSlot[2] = {0, 0};
        int recentCount = 0;

        void Reset(std::size_t expected);
        // Returns the value's slot; index[slot] is its cluster after Build().
        std::uint32_t Insert(float v);
        void Build();
        std::size_t Slot(std::uint32_t bits) const;
    };
    std::vector<Vec2>& NextLoop(std::vector<std::vector<Vec2>>& loopsOut, std::size_t& used);
    void FinishLoops(std::vector<std::vector<Vec2>>& loopsOut, std::size_t used);
    void FallbackOneLoopPerBox(std::span<const AxisBox> boxes, std::vector<std::vector<Vec2>>& loopsOut);

    Axis x_, y_;
    std::vector<std::uint32_t> boxSlots_; // per valid box: x lo, x hi, y lo, y hi
    std::vector<std::uint8_t> covered_;  // nx * ny cells
    std::vector<std::uint8_t> outEdges_; // (nx+1) * (ny+1) lattice points, 4 direction bits
    std::vector<std::uint8_t> usedEdges_;
    std::vector<std::vector<Vec2>> spare_; // loops returned by a shrinking output, kept for reuse
    int skipped_ = 0;
};

// Convenience wrapper over a per-thread RectUnionOutline.
void TraceUnionOutline(std::span<const AxisBox> boxes, std::vector<std::vector<Vec2>>& loopsOut);

} // namespace bulwark::engine
