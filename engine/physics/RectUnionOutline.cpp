/*
 * Turns a set of axis-aligned boxes into the closed loops that bound their union. Trace registers
 * the edge coordinates of the valid boxes per axis, clusters them into a compressed grid, marks
 * the covered cells, records directed boundary edges as bit masks on the lattice points, and walks
 * those edges into loops that CleanLoop accepts or rejects. A grid above kMaxCells goes to
 * FallbackOneLoopPerBox instead. Loop buffers travel between the caller's vector and spare_
 * through NextLoop and FinishLoops, so their capacity survives from one trace to the next.
 */
#include "engine/physics/RectUnionOutline.h"

#include "engine/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace bulwark::engine {

namespace {

// Lattice directions; bit (1 << d) in the edge masks.
enum Dir : int { East = 0, North = 1, West = 2, South = 3 };

bool ValidBox(const AxisBox& b) {
    return std::isfinite(b.center.x) && std::isfinite(b.center.y) && std::isfinite(b.halfSize.x) &&
           std::isfinite(b.halfSize.y) && b.halfSize.x > 0.0f && b.halfSize.y > 0.0f;
}

float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

float Dist2(Vec2 a, Vec2 b) {
    const Vec2 d = a - b;
    return d.x * d.x + d.y * d.y;
}

// b lies on the line a-c (also a zero-width spike back along it).
bool Collinear(Vec2 a, Vec2 b, Vec2 c) {
    const Vec2 u = b - a, v = c - b;
    const float lu = std::sqrt(u.x * u.x + u.y * u.y), lv = std::sqrt(v.x * v.x + v.y * v.y);
    // The cross product is lu * lv times the sine of the turn, so this limits the angle to about
    // 0.001 rad whatever the side lengths. A full reversal also has sine 0, and a zero-length side
    // gives 0 <= 0, so both count as collinear.
    return std::fabs(Cross(u, v)) <= 1e-3f * lu * lv;
}

} // namespace

namespace {
std::uint32_t Bits(float v) {
    if (v == 0.0f) v = 0.0f; // -0 and +0 are one coordinate
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
} // namespace

void RectUnionOutline::Axis::Reset(std::size_t expected) {
    // Leaves the table at most half full, so a probe in Slot always meets a free slot and ends.
    // The size is a power of two because mask replaces a modulo. Six boxes expect 12 values per
    // axis, which gives 32 slots.
    std::size_t cap = 16;
    while (cap < expected * 2) cap *= 2;
    if (keys.size() < cap) {
        keys.assign(cap, 0);
        stamps.assign(cap, 0);
        index.assign(cap, 0);
        stamp = 0;
    }
    mask = static_cast<std::uint32_t>(keys.size() - 1);
    // Raising the stamp frees the whole table without touching it, since a slot counts as used
    // only while its stamp matches. After a wrap, old stamps could match again, so they are
    // cleared and 0 stays reserved for free slots.
    if (++stamp == 0) { // wrapped: forget every slot
        std::fill(stamps.begin(), stamps.end(), 0u);
        stamp = 1;
    }
    values.clear();
    // The remembered slots belong to the previous contents; keeping them would let Insert return a
    // slot that was never registered in this round.
    recentCount = 0;
}

// Finds the slot that holds bits or, by linear probing, the free slot where it belongs. The caller
// tells the two apart by the slot's stamp.
std::size_t RectUnionOutline::Axis::Slot(std::uint32_t bits) const {
    // Float bits of round coordinates end in long runs of zeros: mix them all in.
    std::uint32_t h = bits;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    std::size_t i = h & mask;
    while (stamps[i] == stamp && keys[i] != bits) i = (i + 1) & mask;
    return i;
}

// The returned slot stays valid until the next Reset, because the table neither grows nor moves
// entries in between. Trace relies on this to store slots before any cluster exists.
std::uint32_t RectUnionOutline::Axis::Insert(float v) {
    if (recentCount > 0 && v == recent[0]) return recentSlot[0];
    if (recentCount > 1 && v == recent[1]) return recentSlot[1];
    const std::uint32_t bits = Bits(v);
    const auto i = static_cast<std::uint32_t>(Slot(bits));
    if (stamps[i] != stamp) {
        stamps[i] = stamp;
        keys[i] = bits;
        values.push_back(v);
    }
    recent[1] = recent[0];
    recentSlot[1] = recentSlot[0];
    recent[0] = v;
    recentSlot[0] = i;
    recentCount = std::min(recentCount + 1, 2);
    return i;
}

// With a tolerance of 0.01, the values 0, 0.006 and 0.012 give two clusters: 0.006 joins 0, but
// 0.012 opens a new one because it is measured from 0 and not from 0.006.
void RectUnionOutline::Axis::Build() {
    std::sort(values.begin(), values.end());
    clusters.clear();
    for (float v : values) {
        // Groups are measured from their first value, so they never chain across a long
        // run of close values and representatives stay more than the tolerance apart.
        if (clusters.empty() || v - clusters.back().representative > kEdgeMergeTolerance)
            clusters.push_back({v});
        index[Slot(Bits(v))] = static_cast<int>(clusters.size() - 1);
    }
}

// Hands out the buffer at position used, emptied but with its capacity intact. It does not advance
// used: the caller does so once the loop is accepted, and a rejected loop is simply overwritten by
// the next. The reference is good only until loopsOut grows again.
std::vector<Vec2>& RectUnionOutline::NextLoop(std::vector<std::vector<Vec2>>& loopsOut, std::size_t& used) {
    if (used == loopsOut.size()) {
        if (!spare_.empty()) {
            loopsOut.push_back(std::move(spare_.back()));
            spare_.pop_back();
        } else {
            loopsOut.emplace_back();
        }
    }
    std::vector<Vec2>& loop = loopsOut[used];
    loop.clear();
    return loop;
}

// Trims loopsOut to exactly the accepted loops, moving leftovers from a larger earlier result or a
// rejected last loop into spare_.
void RectUnionOutline::FinishLoops(std::vector<std::vector<Vec2>>& loopsOut, std::size_t used) {
    while (loopsOut.size() > used) {
        spare_.push_back(std::move(loopsOut.back()));
        loopsOut.pop_back();
    }
}

// Each box becomes its own counter-clockwise rectangle, so overlapping boxes give overlapping
// loops here, not a merged outline.
void RectUnionOutline::FallbackOneLoopPerBox(std::span<const AxisBox> boxes,
                                             std::vector<std::vector<Vec2>>& loopsOut) {
    std::size_t used = 0;
    for (const AxisBox& b : boxes) {
        if (!ValidBox(b)) continue;
        const float x0 = b.center.x - b.halfSize.x, x1 = b.center.x + b.halfSize.x;
        const float y0 = b.center.y - b.halfSize.y, y1 = b.center.y + b.halfSize.y;
        // A valid box can still collapse once its edges are computed: around a centre of 1e8 a
        // half size of 0.5 is lost to float rounding and both edges come out equal.
        if (x1 - x0 <= kMinVertexDistance || y1 - y0 <= kMinVertexDistance) continue;
        std::vector<Vec2>& loop = NextLoop(loopsOut, used);
        loop.insert(loop.end(), {Vec2(x0, y0), Vec2(x1, y0), Vec2(x1, y1), Vec2(x0, y1)});
        ++used;
    }
    FinishLoops(loopsOut, used);
}

void RectUnionOutline::Trace(std::span<const AxisBox> boxes, std::vector<std::vector<Vec2>>& loopsOut) {
    skipped_ = 0;
    x_.Reset(boxes.size() * 2);
    y_.Reset(boxes.size() * 2);
    boxSlots_.clear();
    for (const AxisBox& b : boxes) {
        if (!ValidBox(b)) {
            ++skipped_;
            continue;
        }
        // Slots are stored instead of cluster numbers, which are unknown until every box has
        // contributed its edges and Build has run.
        boxSlots_.push_back(x_.Insert(b.center.x - b.halfSize.x));
        boxSlots_.push_back(x_.Insert(b.center.x + b.halfSize.x));
        boxSlots_.push_back(y_.Insert(b.center.y - b.halfSize.y));
        boxSlots_.push_back(y_.Insert(b.center.y + b.halfSize.y));
    }
    if (skipped_ > 0)
        Log::Warning("RectUnionOutline: skipped " + std::to_string(skipped_) +
                     " box(es) with a non-finite or non-positive size");

    x_.Build();
    y_.Build();
    const std::vector<Cluster>& clustersX = x_.clusters;
    const std::vector<Cluster>& clustersY = y_.clusters;
    // One cluster or none on an axis means there is no cell to cover. Returning here also keeps
    // the size() - 1 below from wrapping on an empty list, and the caller's old loops are still
    // cleared away.
    if (clustersX.size() < 2 || clustersY.size() < 2) {
        FinishLoops(loopsOut, 0);
        return;
    }
    const std::size_t nx = clustersX.size() - 1, ny = clustersY.size() - 1;
    if (nx * ny > kMaxCells) {
        Log::Warning("RectUnionOutline: " + std::to_string(nx) + " x " + std::to_string(ny) +
                     " cells is too fine a grid; using one loop per box");
        FallbackOneLoopPerBox(boxes, loopsOut);
        return;
    }

    covered_.assign(nx * ny, 0);
    for (std::size_t k = 0; k < boxSlots_.size(); k += 4) {
        const int x0 = x_.index[boxSlots_[k]], x1 = x_.index[boxSlots_[k + 1]];
        const int y0 = y_.index[boxSlots_[k + 2]], y1 = y_.index[boxSlots_[k + 3]];
        // Ranges are half-open: edges at clusters 1 and 3 cover cells 1 and 2. A box whose two
        // edges merged into one cluster covers nothing.
        for (int j = y0; j < y1; ++j)
            std::fill_n(covered_.begin() + static_cast<std::ptrdiff_t>(j * nx + x0), x1 - x0, std::uint8_t{1});
    }

    // Directed boundary edges with the solid on their left, stored at their start point.
    const std::size_t w = nx + 1;
    outEdges_.assign(w * (ny + 1), 0);
    usedEdges_.assign(w * (ny + 1), 0);
    auto cov = [&](std::size_t i, std::size_t j) { return covered_[j * nx + i] != 0; };
    // An edge exists only where a covered cell meets an uncovered one or the rim of the grid. For
    // a single covered cell with w = 2, point 0 gets East, 1 North, 3 West and 2 South, a
    // counter-clockwise cycle.
    for (std::size_t j = 0; j < ny; ++j) {
        for (std::size_t i = 0; i < nx; ++i) {
            if (!cov(i, j)) continue;
            if (j == 0 || !cov(i, j - 1)) outEdges_[j * w + i] |= 1 << East;
            if (i + 1 == nx || !cov(i + 1, j)) outEdges_[j * w + i + 1] |= 1 << North;
            if (j + 1 == ny || !cov(i, j + 1)) outEdges_[(j + 1) * w + i + 1] |= 1 << West;
            if (i == 0 || !cov(i - 1, j)) outEdges_[(j + 1) * w + i] |= 1 << South;
        }
    }

    const std::ptrdiff_t stepOf[4] = {1, static_cast<std::ptrdiff_t>(w), -1, -static_cast<std::ptrdiff_t>(w)};
    auto point = [&](std::size_t v) {
        return Vec2(clustersX[v % w].representative, clustersY[v / w].representative);
    };

    std::size_t used = 0;
    for (std::size_t start = 0; start < outEdges_.size(); ++start) {
        // A pinch point has two outgoing edges, which may belong to different loops, so the same
        // point is tried until all its edges are used.
        while (std::uint8_t free = outEdges_[start] & ~usedEdges_[start]) {
            int d0 = 0;
            while (!(free & (1 << d0))) ++d0;
            std::vector<Vec2>& loop = NextLoop(loopsOut, used);
            usedEdges_[start] |= 1 << d0;
            std::size_t v = start;
            int d = d0;
            for (;;) {
                const std::size_t nv = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(v) + stepOf[d]);
                // Left first, then straight, then right: at a pinch point this keeps to the
                // cell the edge came along.
                int nd = -1;
                // Turns are added modulo 4: 1 is left, 0 straight, 3 right. Heading East tries
                // North, East, then South; going back West is not an option.
                for (int turn : {1, 0, 3}) {
                    const int c = (d + turn) & 3;
                    if (outEdges_[nv] & (1 << c)) {
                        nd = c;
                        break;
                    }
                }
                if (nd < 0) break; // cannot happen on a closed boundary
                // Only a change of direction emits a vertex, so straight runs across many cells
                // collapse into one side. The start point is emitted last, on return, and only if
                // it is a corner.
                if (nd != d) loop.push_back(point(nv));
                // Both point and direction must match, since a loop can pass through a pinch point
                // twice before it closes.
                if (nv == start && nd == d0) break;
                if (usedEdges_[nv] & (1 << nd)) break; // cannot happen either; never loop forever
                usedEdges_[nv] |= 1 << nd;
                v = nv;
                d = nd;
            }
            if (CleanLoop(loop)) ++used;
        }
    }
    FinishLoops(loopsOut, used);
}

// Shoelace formula, summed in double because large products nearly cancel far from the origin. The
// unit square from (0,0) counter-clockwise sums to 0 + 1 + 1 + 0 = 2, giving area 1.
float RectUnionOutline::SignedArea(std::span<const Vec2> loop) {
    double a = 0.0;
    for (std::size_t i = 0, n = loop.size(); i < n; ++i) {
        const Vec2 p = loop[i], q = loop[(i + 1) % n];
        a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return static_cast<float>(0.5 * a);
}

bool RectUnionOutline::CleanLoop(std::vector<Vec2>& loop) {
    const float minD2 = kMinVertexDistance * kMinVertexDistance;
    bool changed = true;
    // Passes repeat because each removal creates new neighbours, which may now be too close or in
    // line. Every change shortens the loop, so this ends.
    while (changed && loop.size() >= 3) {
        changed = false;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < loop.size(); ++i) {
            if (kept > 0 && Dist2(loop[i], loop[kept - 1]) <= minD2) {
                changed = true;
                continue;
            }
            loop[kept++] = loop[i];
        }
        loop.resize(kept);
        // The pass above compares each vertex with the one kept before it, so the closing side
        // from last to first needs its own check.
        while (loop.size() >= 2 && Dist2(loop.back(), loop.front()) <= minD2) {
            loop.pop_back();
            changed = true;
        }
        for (std::size_t i = 0; loop.size() >= 3 && i < loop.size();) {
            const std::size_t n = loop.size();
            if (Collinear(loop[(i + n - 1) % n], loop[i], loop[(i + 1) % n])) {
                // i stays put after an erase, so the vertex that moved into its place is tested
                // against its new neighbours.
                loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
            } else {
                ++i;
            }
        }
    }
    // The absolute value holds clockwise holes to the same minimum area as outer loops.
    return loop.size() >= 3 && std::fabs(SignedArea(loop)) >= kMinLoopArea;
}

void TraceUnionOutline(std::span<const AxisBox> boxes, std::vector<std::vector<Vec2>>& loopsOut) {
    thread_local RectUnionOutline tracer;
    tracer.Trace(boxes, loopsOut);
}

} // namespace bulwark::engine
