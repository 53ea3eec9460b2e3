#include "content/autoplay/ShotPlanner.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bulwark::content {

using engine::Vec2;

namespace {

// Directions tried: a coarse ring, then a finer look around the best few.
constexpr int kCoarseSteps = 240;  // 1.5 degrees apart
constexpr int kRefined = 4;        // the best coarse directions looked at again
constexpr int kFineSteps = 6;      // each side of a coarse direction, to half a step away
// Bounces followed per ball. The model drifts from the real flight with every bounce (the
// rounded corners, the balls in flight together); measured over a few hundred autoplayed
// games, following more than half a dozen chooses worse shots, not better.
constexpr int kMaxBounces = 6;
constexpr float kEps = 1e-4f;

// Threat weights by gap (cells between an object and the save zone).
double Weight(int gap) {
    switch (gap) {
    case 0:
    case 1: return 1000.0;  // in the zone at the next advance: the game ends
    case 2: return 40.0;
    case 3: return 8.0;
    case 4: return 2.5;
    default: return 1.0;
    }
}
// What a pickup taken is worth: a ball in every volley to come.
constexpr double kPickupValue = 25.0;

struct Hit {
    float t = std::numeric_limits<float>::infinity();
    int index = -1;
    bool vertical = false;  // the face hit is vertical (x flips)
};

// When the ray p + t d is between lo and hi on one axis (p, d and inv of that axis):
// false when it never is.
bool Slab(float p, float d, float inv, float lo, float hi, float& t0, float& t1) {
    if (d == 0) {
        t0 = -std::numeric_limits<float>::infinity();
        t1 = std::numeric_limits<float>::infinity();
        return p > lo && p < hi;
    }
    t0 = (lo - p) * inv;
    t1 = (hi - p) * inv;
    if (t0 > t1) std::swap(t0, t1);
    return true;
}

// First cell (grown by r) that the ray p + t d enters, t > kEps.
Hit FirstHit(const std::vector<ShotPlanner::Object>& objects, Vec2 p, Vec2 d, float r) {
    Hit best;
    const float half = 0.5f + r;
    const float invX = d.x != 0 ? 1.0f / d.x : 0.0f;
    const float invY = d.y != 0 ? 1.0f / d.y : 0.0f;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const auto& o = objects[i];
        if (o.health <= 0) continue;
        const float cx = static_cast<float>(o.x), cy = static_cast<float>(o.y);
        float tx0, tx1, ty0, ty1;
        if (!Slab(p.x, d.x, invX, cx - half, cx + half, tx0, tx1) || !Slab(p.y, d.y, invY, cy - half, cy + half, ty0, ty1))
            continue;
        const float enter = std::max(tx0, ty0), leave = std::min(tx1, ty1);
        if (enter > leave || enter <= kEps || enter >= best.t) continue;
        best.t = enter;
        best.index = static_cast<int>(i);
        best.vertical = tx0 > ty0;
    }
    return best;
}

// The time the ray leaves the field (crosses into the border zones).
float Exit(const ShotPlanner::Field& f, Vec2 p, Vec2 d) {
    const float ex = static_cast<float>(f.halfX) + 0.5f, ey = static_cast<float>(f.halfY) + 0.5f;
    float t = std::numeric_limits<float>::infinity();
    if (d.x > 0) t = std::min(t, (ex - p.x) / d.x);
    if (d.x < 0) t = std::min(t, (-ex - p.x) / d.x);
    if (d.y > 0) t = std::min(t, (ey - p.y) / d.y);
    if (d.y < 0) t = std::min(t, (-ey - p.y) / d.y);
    return std::max(t, 0.0f);
}

} // namespace

int ShotPlanner::PlayVolley(const Field& field, std::vector<Object>& objects, Vec2 dir, int balls) {
    int pickups = 0;
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    if (len < 1e-6f) return 0;
    dir /= len;
    for (int b = 0; b < balls; ++b) {
        Vec2 p = dir * field.muzzle, d = dir;
        for (int bounce = 0; bounce < kMaxBounces; ++bounce) {
            const Hit hit = FirstHit(objects, p, d, field.ballRadius);
            if (hit.index < 0 || hit.t >= Exit(field, p, d)) break;
            p += d * hit.t;
            if (hit.vertical) d.x = -d.x;
            else d.y = -d.y;
            Object& o = objects[static_cast<std::size_t>(hit.index)];
            if (--o.health <= 0 && o.pickup) ++pickups;
        }
    }
    std::erase_if(objects, [](const Object& o) { return o.health <= 0; });
    return pickups;
}

double ShotPlanner::Threat(const Field& field, const std::vector<Object>& objects, int pickupsTaken) {
    double threat = -kPickupValue * pickupsTaken;
    for (const Object& o : objects) {
        const int gap = std::max(std::abs(o.x), std::abs(o.y)) - field.saveZone;
        // A pickup in the way at the next advance ends the game too; elsewhere it is no threat.
        if (o.pickup) threat += gap <= 1 ? Weight(gap) : 0.0;
        else threat += Weight(gap) * o.health;
    }
    return threat;
}

Vec2 ShotPlanner::Plan(const Field& field, const std::vector<Object>& objects, int balls) {
    balls = std::max(balls, 1);
    std::vector<Object> work;
    auto score = [&](float angle) {
        work = objects;
        const int taken = PlayVolley(field, work, Vec2(std::cos(angle), std::sin(angle)), balls);
        return Threat(field, work, taken);
    };
    constexpr float kTwoPi = 6.28318530718f;
    const float step = kTwoPi / kCoarseSteps;
    std::vector<std::pair<double, float>> coarse;
    coarse.reserve(kCoarseSteps);
    for (int i = 0; i < kCoarseSteps; ++i) {
        const float a = step * (static_cast<float>(i) + 0.5f);
        coarse.emplace_back(score(a), a);
    }
    const auto refined = std::min<std::size_t>(kRefined, coarse.size());
    std::partial_sort(coarse.begin(), coarse.begin() + static_cast<std::ptrdiff_t>(refined), coarse.end());
    std::pair<double, float> best = coarse.front();
    for (std::size_t k = 0; k < refined; ++k) {
        for (int s = -kFineSteps; s <= kFineSteps; ++s) {
            if (s == 0) continue;
            const float a = coarse[k].second + step * static_cast<float>(s) / (2 * kFineSteps);
            const double v = score(a);
            if (v < best.first) best = {v, a};
        }
    }
    return {std::cos(best.second), std::sin(best.second)};
}

} // namespace bulwark::content
