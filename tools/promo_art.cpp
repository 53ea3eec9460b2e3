// Draws the pictures of the shipped promotion feed (content/promotion/): an icon and
// two portrait and two landscape screenshots for each sample game, with the game's
// own headless renderer. Run once and commit the PNGs:
//   build/dev/promo_art content/promotion
#include "engine/Image.h"
#include "platform/SdlRenderBackend.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace bulwark;
using engine::Color;
using engine::RectF;
using engine::Vec2;

namespace {

// Small, repeatable scatter so every run draws the same pictures.
struct Scatter {
    // The seed, overwritten by each Next. The multiplication wraps, as unsigned arithmetic may,
    // and 16 of the middle bits become a number from 0 to 1, both ends included. Seed 17 steps to
    // 1042201148, whose bits give 7866, so the first result is about 0.12. An extra call to Next
    // shifts every later value of that picture.
    unsigned state;
    float Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>((state >> 8) & 0xFFFF) / 65535.0f;
    }
};

// Blends all four channels, alpha too: t = 0 gives a and t = 1 gives b. It does not clamp t, so
// callers keep it within that range.
Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

// Paints overlapping bands about 2 units apart. A height of 128 gives 65 bands, each almost 4 high
// and starting 1 early, so no seam shows between them. The area must be at least 2 high, or steps
// - 1 would be zero. The last band reaches past the bottom edge, which does no harm when the area
// is the whole picture.
void Gradient(engine::RenderBackend& r, RectF area, Color top, Color bottom) {
    const int steps = static_cast<int>(area.h / 2) + 1;
    for (int i = 0; i < steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps - 1);
        r.FillRect({area.x, area.y + area.h * t - 1, area.w, area.h / steps + 2}, Mix(top, bottom, t));
    }
}

// The points must go round the outline of a convex shape in order; the callers pass triangles and
// four-cornered teeth.
void Polygon(engine::RenderBackend& r, std::initializer_list<Vec2> points, Color c) {
    std::vector<Vec2> p(points);
    r.FillConvexPolygon(p.data(), static_cast<int>(p.size()), c);
}

// Each tooth starts inside the body at 0.8 of the radius and ends at 1.18, so the disc drawn
// afterwards hides its root and leaves no gap. The hole is paint, not transparency: callers pass
// the background's bottom colour, and a gear lying underneath does not show through.
void Gear(engine::RenderBackend& r, Vec2 c, float radius, float turn, Color col, Color hole) {
    const int teeth = 10;
    for (int i = 0; i < teeth; ++i) {
        const float a = turn + 6.2831853f * i / teeth;
        const float w = 0.17f;
        const Vec2 d0{std::cos(a - w), std::sin(a - w)}, d1{std::cos(a + w), std::sin(a + w)};
        Polygon(r, {{c.x + d0.x * radius * 0.8f, c.y + d0.y * radius * 0.8f},
                    {c.x + d0.x * radius * 1.18f, c.y + d0.y * radius * 1.18f},
                    {c.x + d1.x * radius * 1.18f, c.y + d1.y * radius * 1.18f},
                    {c.x + d1.x * radius * 0.8f, c.y + d1.y * radius * 0.8f}},
                col);
    }
    r.FillCircle(c, radius, col);
    r.FillCircle(c, radius * 0.38f, hole);
}

struct Game {
    std::string slug, title;
    Color top, bottom, accent, light;
    // Draws the game's world into `area`; `k` varies the picture, `icon` draws the emblem.
    std::function<void(engine::RenderBackend&, RectF area, int k, bool icon)> world;
};

void Space(engine::RenderBackend& r, RectF a, int k, bool icon, const Game& g) {
    Scatter s{17u + static_cast<unsigned>(k) * 31u};
    for (int i = 0; i < (icon ? 30 : 90); ++i)
        r.FillCircle({a.x + s.Next() * a.w, a.y + s.Next() * a.h}, 0.6f + s.Next() * 1.6f,
                     WithAlpha(g.light, 0.4f + 0.6f * s.Next()));
    const float m = std::min(a.w, a.h);
    // The parity of k swaps the sides: for even k the planet is at 0.7 of the width and the ship
    // at 0.3, for odd k at 0.35 and 0.7. Sizes hang on the shorter side m, so shapes keep their
    // proportions in both orientations.
    const Vec2 planet{a.x + a.w * (icon ? 0.62f : 0.7f - 0.35f * (k % 2)), a.y + a.h * (icon ? 0.38f : 0.3f)};
    r.FillCircle(planet, m * 0.22f, g.accent);
    r.FillCircle({planet.x - m * 0.06f, planet.y - m * 0.06f}, m * 0.15f, WithAlpha(g.light, 0.25f));
    r.StrokeCircle(planet, m * 0.32f, m * 0.025f, WithAlpha(g.light, 0.7f));
    const Vec2 ship{a.x + a.w * (icon ? 0.34f : 0.3f + 0.4f * (k % 2)), a.y + a.h * (icon ? 0.7f : 0.72f)};
    const float z = m * (icon ? 0.16f : 0.09f);
    Polygon(r, {{ship.x, ship.y - z * 1.6f}, {ship.x + z, ship.y + z}, {ship.x - z, ship.y + z}}, g.light);
    Polygon(r, {{ship.x - z * 0.5f, ship.y + z}, {ship.x + z * 0.5f, ship.y + z}, {ship.x, ship.y + z * 2.2f}},
            Color{1.0f, 0.6f, 0.2f, 0.9f});
}

void Tiles(engine::RenderBackend& r, RectF a, int k, bool icon, const Game& g) {
    Scatter s{5u + static_cast<unsigned>(k) * 7u};
    const int cols = icon ? 3 : (a.w > a.h ? 7 : 4);
    // The extra half cell becomes a quarter-cell margin on the left and right. A portrait area of
    // 216 by 346 has 4 columns, so a cell is 48 and 7 rows fit; the 10 units left over are split
    // above and below.
    const float cell = a.w / (cols + 0.5f);
    const int rows = static_cast<int>(a.h / cell);
    const Color tones[4] = {g.accent, g.light, Color{0.98f, 0.72f, 0.45f, 1}, Color{0.55f, 0.85f, 0.75f, 1}};
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            // Leaves out roughly one tile in six on screenshots. The icon keeps its full grid and
            // draws no number for this test.
            if (!icon && s.Next() < 0.18f) continue;
            // Next can return exactly 1, so the factor stays just below 4 to keep the index at 3
            // or less.
            const Color c = tones[static_cast<int>(s.Next() * 3.99f)];
            r.FillRoundedRect({a.x + cell * 0.25f + x * cell + 3, a.y + (a.h - rows * cell) / 2 + y * cell + 3,
                               cell - 6, cell - 6},
                              cell * 0.18f, c);
        }
}

void Embers(engine::RenderBackend& r, RectF a, int k, bool icon, const Game& g) {
    Scatter s{9u + static_cast<unsigned>(k) * 13u};
    const float m = std::min(a.w, a.h);
    for (int i = 0; i < (icon ? 1 : 3); ++i) {
        // Screenshots place three peaks at 0.2, 0.5 and 0.8 of the width, each moved right by 0.05
        // when k is odd.
        const float cx = icon ? a.x + a.w / 2 : a.x + a.w * (0.2f + 0.3f * i + 0.05f * (k % 2));
        const float base = a.y + a.h * (icon ? 0.8f : 0.82f);
        const float h = m * (icon ? 0.6f : 0.3f + 0.1f * s.Next());
        Polygon(r, {{cx - h * 0.3f, base}, {cx, base - h}, {cx + h * 0.3f, base}}, g.accent);
        Polygon(r, {{cx - h * 0.18f, base}, {cx, base - h * 0.6f}, {cx + h * 0.18f, base}}, g.light);
    }
    for (int i = 0; i < (icon ? 8 : 28); ++i)
        r.FillCircle({a.x + s.Next() * a.w, a.y + s.Next() * a.h * 0.8f}, 1 + s.Next() * 2.5f,
                     WithAlpha(g.light, 0.5f + 0.5f * s.Next()));
    // Drawn last, so the ground covers sparks that hang over its upper edge.
    r.FillRect({a.x, a.y + a.h * 0.82f, a.w, a.h * 0.18f}, Color{0.16f, 0.07f, 0.06f, 1});
}

void Gears(engine::RenderBackend& r, RectF a, int k, bool icon, const Game& g) {
    const float m = std::min(a.w, a.h);
    if (icon) {
        // The two centres are about 0.404 of the side apart and the radii add up to 0.40, so the
        // discs just miss each other while their rings of teeth overlap.
        Gear(r, {a.x + a.w * 0.42f, a.y + a.h * 0.45f}, m * 0.26f, 0.2f, g.accent, g.bottom);
        Gear(r, {a.x + a.w * 0.72f, a.y + a.h * 0.72f}, m * 0.14f, 0.5f, g.light, g.bottom);
        return;
    }
    Scatter s{3u + static_cast<unsigned>(k) * 11u};
    for (int i = 0; i < 5; ++i)
        Gear(r, {a.x + a.w * (0.15f + 0.7f * s.Next()), a.y + a.h * (0.2f + 0.6f * s.Next())},
             m * (0.08f + 0.1f * s.Next()), s.Next() * 3, i % 2 ? g.light : g.accent, g.bottom);
    for (int i = 0; i < 12; ++i)
        r.FillCircle({a.x + s.Next() * a.w, a.y + a.h * (0.85f + 0.1f * s.Next())}, m * 0.04f,
                     Color{0.35f, 0.6f, 0.3f, 1});
}

void Snow(engine::RenderBackend& r, RectF a, int k, bool icon, const Game& g) {
    Scatter s{21u + static_cast<unsigned>(k) * 5u};
    const float m = std::min(a.w, a.h);
    Polygon(r, {{a.x, a.y + a.h}, {a.x + a.w * 0.35f, a.y + a.h * 0.55f}, {a.x + a.w * 0.7f, a.y + a.h}},
            Color{0.93f, 0.97f, 1, 1});
    Polygon(r, {{a.x + a.w * 0.4f, a.y + a.h}, {a.x + a.w * 0.8f, a.y + a.h * 0.62f}, {a.x + a.w * 1.2f, a.y + a.h}},
            Color{0.84f, 0.92f, 0.98f, 1});
    const float w = m * (icon ? 0.56f : 0.3f), h = w * 0.64f;
    // The card shifts from 0.35 of the width for even k to 0.65 for odd k. The flap goes on top of
    // it and the snow over both.
    const Vec2 c{a.x + a.w * (icon ? 0.5f : 0.35f + 0.3f * (k % 2)), a.y + a.h * (icon ? 0.48f : 0.42f)};
    r.FillRoundedRect({c.x - w / 2, c.y - h / 2, w, h}, w * 0.06f, g.light);
    Polygon(r, {{c.x - w / 2, c.y - h / 2}, {c.x + w / 2, c.y - h / 2}, {c.x, c.y + h * 0.12f}}, g.accent);
    for (int i = 0; i < (icon ? 14 : 50); ++i)
        r.FillCircle({a.x + s.Next() * a.w, a.y + s.Next() * a.h}, 1 + s.Next() * 2.2f, Color{1, 1, 1, 0.9f});
}

void Lanterns(engine::RenderBackend& r, RectF a, int k, bool icon, const Game& g) {
    Scatter s{29u + static_cast<unsigned>(k) * 3u};
    const float m = std::min(a.w, a.h);
    const int n = icon ? 2 : 5;
    std::vector<Vec2> line;
    for (int i = 0; i < n; ++i) {
        const float x = a.x + a.w * (i + 0.5f) / n;
        const float y = a.y + a.h * (icon ? 0.42f + 0.16f * i : 0.3f + 0.12f * s.Next());
        // The cord passes 0.08 m above each centre. On screenshots a lantern is 0.07 m tall from
        // centre to top, so the cord's points sit just above it.
        line.push_back({x, y - m * 0.08f});
        const float z = m * (icon ? 0.2f : 0.07f);
        r.FillCircle({x, y}, z * 1.9f, WithAlpha(g.light, 0.18f));
        r.FillRoundedRect({x - z * 0.6f, y - z, z * 1.2f, z * 2}, z * 0.4f, i % 2 ? g.accent : g.light);
    }
    if (!icon) r.DrawPolyline(line.data(), static_cast<int>(line.size()), 1.5f, WithAlpha(g.light, 0.6f));
    for (int i = 0; i < (icon ? 0 : 20); ++i)
        r.FillCircle({a.x + s.Next() * a.w, a.y + a.h * (0.6f + 0.4f * s.Next())}, 1.2f,
                     WithAlpha(g.light, 0.7f));
}

void Fortress(engine::RenderBackend& r, RectF a, int k, bool icon, const Game& g) {
    const int cols = icon ? 5 : (a.w > a.h ? 9 : 7);
    // The smaller of the two quotients keeps the whole grid inside the area, and origin centres
    // it. In portrait, 216 / 7 is about 30.9 and 346 / 9 about 38.4, so the width decides.
    const float cell = std::min(a.w / cols, a.h / (icon ? 5 : 9));
    const Vec2 origin{a.x + (a.w - cell * cols) / 2, a.y + (a.h - cell * (icon ? 5 : 9)) / 2};
    const int rows = icon ? 5 : 9;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            if (x == 0 || y == 0 || x == cols - 1 || y == rows - 1 || ((x + y + k) % 5 == 0 && !icon))
                r.FillRoundedRect({origin.x + x * cell + 2, origin.y + y * cell + 2, cell - 4, cell - 4}, cell * 0.15f,
                                  Mix(g.accent, g.light, static_cast<float>((x * 3 + y) % 4) / 4));
    // Rows and columns are odd, so this lands on the middle cell. It comes last because a block
    // can lie there: in a landscape with k = 2, (4 + 4 + 2) % 5 is 0.
    r.FillCircle({origin.x + cell * cols / 2, origin.y + cell * rows / 2}, cell * 0.45f, g.light);
}

void Draw(engine::RenderBackend& r, const Game& g, engine::IVec2 size, int k, bool icon) {
    const RectF all{0, 0, static_cast<float>(size.x), static_cast<float>(size.y)};
    Gradient(r, all, g.top, g.bottom);
    if (icon) {
        g.world(r, all, k, true);
        return;
    }
    // Rounded to whole pixels: 38 for a height of 384 and 30 for 216. The world gets only the area
    // below, and the bar is painted after it to cover anything that sticks up.
    const float bar = std::round(size.y * (size.y > size.x ? 0.1f : 0.14f));
    g.world(r, {0, bar, all.w, all.h - bar}, k, false);
    r.FillRect({0, 0, all.w, bar}, WithAlpha(g.bottom, 0.75f));
    r.DrawText(g.title, {10, bar / 2}, bar * 0.42f, g.light, engine::TextAlign::Left, engine::TextVAlign::Middle, true);
    r.DrawText(std::to_string(1200 + 730 * k), {all.w - 10, bar / 2}, bar * 0.38f, Color{1, 1, 1, 0.9f},
               engine::TextAlign::Right, engine::TextVAlign::Middle, false);
}

bool Save(const Game& g, engine::IVec2 size, int k, bool icon, const std::filesystem::path& file) {
    auto backend = platform::SdlRenderBackend::CreateHeadless(size);
    if (!backend) return false;
    backend->BeginFrame(g.bottom);
    Draw(*backend, g, size, k, icon);
    backend->EndFrame();
    engine::Image image;
    if (!backend->Capture(image)) return false;
    // Icons get rounded corners through their alpha.
    if (icon) {
        const float rad = size.x * 0.2f;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                // Distance from the pixel's centre to the inner square where the corner arcs have
                // their centres; it is zero along the straight edges. For 128 pixels rad is 25.6:
                // pixel (0, 0) gets cover 0, (64, 0) gets 1, and (7, 7) on the arc about 0.5,
                // which smooths the edge.
                const float dx = std::max({rad - x - 0.5f, x + 0.5f - (size.x - rad), 0.0f});
                const float dy = std::max({rad - y - 0.5f, y + 0.5f - (size.y - rad), 0.0f});
                const float cover = std::clamp(rad - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
                engine::Rgba8 p = image.PixelAt(x, y);
                p.a = static_cast<std::uint8_t>(std::lround(p.a * cover));
                image.SetPixel(x, y, p);
            }
    }
    return image.SavePNG(file.string());
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path out = argc > 1 ? argv[1] : "content/promotion";
    std::vector<Game> games = {
        {"starfall-drift", "Starfall Drift", {0.05f, 0.04f, 0.18f, 1}, {0.16f, 0.08f, 0.32f, 1},
         {0.95f, 0.45f, 0.55f, 1}, {0.92f, 0.93f, 1, 1}, {}},
        {"tidepool-tiles", "Tidepool Tiles", {0.1f, 0.55f, 0.62f, 1}, {0.03f, 0.28f, 0.38f, 1},
         {0.99f, 0.5f, 0.42f, 1}, {0.95f, 0.93f, 0.8f, 1}, {}},
        {"ember-hollow", "Ember Hollow", {0.22f, 0.05f, 0.08f, 1}, {0.55f, 0.18f, 0.07f, 1},
         {0.98f, 0.45f, 0.1f, 1}, {1, 0.86f, 0.35f, 1}, {}},
        {"moss-and-gears", "Moss and Gears", {0.72f, 0.85f, 0.6f, 1}, {0.2f, 0.4f, 0.25f, 1},
         {0.78f, 0.55f, 0.25f, 1}, {0.93f, 0.8f, 0.45f, 1}, {}},
        {"polar-post", "Polar Post", {0.55f, 0.78f, 0.95f, 1}, {0.3f, 0.5f, 0.8f, 1},
         {0.85f, 0.25f, 0.25f, 1}, {0.99f, 0.97f, 0.92f, 1}, {}},
        {"lantern-lines", "Lantern Lines", {0.12f, 0.08f, 0.25f, 1}, {0.3f, 0.12f, 0.35f, 1},
         {1, 0.55f, 0.3f, 1}, {1, 0.85f, 0.5f, 1}, {}},
        {"bulwark", "Bulwark", {0.08f, 0.1f, 0.2f, 1}, {0.12f, 0.16f, 0.3f, 1},
         {0.3f, 0.55f, 0.95f, 1}, {0.95f, 0.75f, 0.3f, 1}, {}},
    };
    using Fn = void (*)(engine::RenderBackend&, RectF, int, bool, const Game&);
    // Matched to games by index, so both lists must keep the same order and length.
    const Fn motifs[] = {Space, Tiles, Embers, Gears, Snow, Lanterns, Fortress};
    for (std::size_t i = 0; i < games.size(); ++i) {
        // The closure keeps this pointer, so games must not grow, be reordered or go away before
        // the last picture is drawn.
        const Game* g = &games[i];
        const Fn f = motifs[i];
        games[i].world = [g, f](engine::RenderBackend& r, RectF a, int k, bool icon) { f(r, a, k, icon, *g); };
    }
    std::filesystem::create_directories(out);
    bool ok = true;
    for (const Game& g : games) {
        const auto dir = out / g.slug;
        std::filesystem::create_directories(dir);
        // Using &= instead of && means a failed picture does not stop the rest from being tried;
        // one failure is enough for exit code 1.
        ok &= Save(g, {128, 128}, 0, true, dir / "icon.png");
        for (int k = 0; k < 2; ++k) {
            ok &= Save(g, {216, 384}, k, false, dir / ("portrait-" + std::to_string(k + 1) + ".png"));
            // Landscapes use k = 2 and 3, so their scenes and scores differ from the portraits:
            // landscape-1 shows 2660 where portrait-1 shows 1200.
            ok &= Save(g, {384, 216}, k + 2, false, dir / ("landscape-" + std::to_string(k + 1) + ".png"));
        }
    }
    std::printf("%s\n", ok ? "pictures written" : "some pictures could not be written");
    return ok ? 0 : 1;
}
