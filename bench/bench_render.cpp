// Cost of drawing a typical frame with the headless (software) backend at 540x960:
// clear, 300 rounded rects, 300 short cached labels, 50 circles, one 40-point polyline.
// Also the parts alone, to see where the time goes, and the same field drawn as world
// objects through the Renderer and the main camera (sorting and mapping included).
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/render/TextLabel.h"
#include "platform/SdlRenderBackend.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using bulwark::engine::Color;
using bulwark::engine::Image;
using bulwark::engine::RectF;
using bulwark::engine::TextAlign;
using bulwark::engine::TextVAlign;
using bulwark::engine::Vec2;
using bulwark::platform::SdlRenderBackend;

// Measures the same kind of frame by two routes. Scene holds screen-space data built once, and
// BM_Part draws a chosen part of it straight on the backend between BeginFrame and EndFrame.
// BM_WorldFrame instead builds a similar field from world objects and lets the Renderer reach the
// backend. Backend and scene are set up before each timed loop, so the loops cover frame work, or
// in BM_Capture the capture alone.
struct Scene {
    std::vector<RectF> blocks;
    std::vector<Color> colours;
    std::vector<std::string> labels;
    std::vector<Vec2> balls;
    std::vector<Vec2> line;

    Scene() {
        // A 15-wide field of 30 px cells, as the game lays out its blocks.
        for (int i = 0; i < 300; ++i) {
            // Column is i % 15 and row is i / 15. The last block, i = 299, lands in column 14, row
            // 19, at x = 498, y = 876; with its 32 px size it ends at 530 by 908, inside the
            // 540x960 frame.
            const float x = 8.0f + (i % 15) * 35.0f, y = 40.0f + (i / 15) * 44.0f;
            blocks.push_back({x, y, 32, 32});
            // Red climbs from 0.3 to 0.898 while blue falls from 0.9 to 0.302, so no two blocks
            // share a colour and both stay within 0 to 1.
            colours.push_back(Color(0.3f + 0.002f * i, 0.5f, 0.9f - 0.002f * i));
            // Labels run from 1 to 60 and repeat, so 300 draws use 60 distinct strings.
            labels.push_back(std::to_string(1 + i % 60));
        }
        for (int i = 0; i < 50; ++i) balls.push_back({270.0f + 200.0f * std::cos(i * 0.4f), 480.0f + 300.0f * std::sin(i * 0.7f)});
        for (int i = 0; i < 40; ++i) line.push_back({20.0f + i * 12.5f, 880.0f + 40.0f * std::sin(i * 0.5f)});
    }
};

void DrawBlocks(SdlRenderBackend& b, const Scene& s) {
    for (std::size_t i = 0; i < s.blocks.size(); ++i) b.FillRoundedRect(s.blocks[i], 5, s.colours[i]);
}
void DrawLabels(SdlRenderBackend& b, const Scene& s) {
    for (std::size_t i = 0; i < s.blocks.size(); ++i) {
        const RectF& r = s.blocks[i];
        b.DrawText(s.labels[i], {r.x + r.w / 2, r.y + r.h / 2}, 16, Color(1, 1, 1), TextAlign::Center,
                   TextVAlign::Middle, true);
    }
}
void DrawBalls(SdlRenderBackend& b, const Scene& s) {
    for (const Vec2& p : s.balls) b.FillCircle(p, 6, Color(1, 1, 1));
}
void DrawLine(SdlRenderBackend& b, const Scene& s) {
    b.DrawPolyline(s.line.data(), static_cast<int>(s.line.size()), 4, Color(1, 1, 1, 0.6f));
}

// The part is a template argument, so one body serves each registered name and the frame around
// the part is identical.
template <void (*Part)(SdlRenderBackend&, const Scene&)>
void BM_Part(benchmark::State& state) {
    auto backend = SdlRenderBackend::CreateHeadless({540, 960});
    const Scene scene;
    for (auto _ : state) {
        backend->BeginFrame(Color(0.1f, 0.1f, 0.15f));
        Part(*backend, scene);
        backend->EndFrame();
    }
}

void Everything(SdlRenderBackend& b, const Scene& s) {
    // Blocks go first, since a block filled later would paint over its number.
    DrawBlocks(b, s);
    DrawLabels(b, s);
    DrawBalls(b, s);
    DrawLine(b, s);
}
// Gives the cost of an empty frame. Each part's time includes that cost once, so subtract it
// before adding parts up to compare with TypicalFrame.
void Nothing(SdlRenderBackend&, const Scene&) {}

BENCHMARK(BM_Part<Everything>)->Name("TypicalFrame")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Part<Nothing>)->Name("ClearOnly")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Part<DrawBlocks>)->Name("RoundedRects300")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Part<DrawLabels>)->Name("CachedLabels300")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Part<DrawBalls>)->Name("Circles50")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Part<DrawLine>)->Name("Polyline40")->Unit(benchmark::kMicrosecond);

void BM_Capture(benchmark::State& state) {
    auto backend = SdlRenderBackend::CreateHeadless({540, 960});
    Image out;
    // One finished frame gives Capture something to read; the loop then captures it repeatedly
    // without drawing.
    backend->BeginFrame(Color(0.1f, 0.1f, 0.15f));
    backend->EndFrame();
    for (auto _ : state) benchmark::DoNotOptimize(backend->Capture(out));
}
BENCHMARK(BM_Capture)->Name("Capture540x960")->Unit(benchmark::kMicrosecond);

void BM_WorldFrame(benchmark::State& state) {
    using namespace bulwark::engine;
    // Declared before world, so it is destroyed after the Renderer that was handed its raw
    // pointer.
    auto backend = SdlRenderBackend::CreateHeadless({540, 960});
    World world;
    Renderer& renderer = world.AddSystem<Renderer>(backend.get());
    GameObject& cam = world.CreateObject("Main Camera");
    cam.SetTag(Camera::kMainCameraTag);
    cam.transform().SetPosition({0, 0, -10});
    cam.AddComponent<Camera>();
    for (int i = 0; i < 300; ++i) {
        GameObject& block = world.CreateObject("block");
        // Blocks sit one unit apart, x from -7 to 7 and y from -9 to 10; the 0.92 size leaves a
        // gap of 0.08 between neighbours.
        block.transform().SetPosition({-7.0f + (i % 15), -9.0f + (i / 15), 0});
        ShapeRenderer& shape = block.AddComponent<ShapeRenderer>();
        shape.shape = ShapeRenderer::Shape::RoundedRect;
        shape.size = {0.92f, 0.92f};
        shape.color = Color(0.3f + 0.002f * i, 0.5f, 0.9f - 0.002f * i);
        TextLabel& label = world.CreateObject("label", &block).AddComponent<TextLabel>();
        label.SetText(std::to_string(1 + i % 60));
        label.bold = true;
    }
    for (int i = 0; i < 50; ++i) {
        GameObject& ball = world.CreateObject("ball");
        ball.transform().SetPosition({std::cos(i * 0.4f) * 6, std::sin(i * 0.7f) * 9, 0});
        ShapeRenderer& shape = ball.AddComponent<ShapeRenderer>();
        shape.shape = ShapeRenderer::Shape::Circle;
        shape.size = {0.3f, 0.3f};
    }
    // A two-point line stands in for the 40-point polyline, so the difference from TypicalFrame is
    // not purely the Renderer's overhead.
    LineRenderer& aim = world.CreateObject("aim").AddComponent<LineRenderer>();
    aim.SetPositionCount(2);
    aim.SetPosition(1, {3, 8, 0});
    for (auto _ : state) {
        // Calls the Renderer's three steps directly instead of world.Frame, which keeps other
        // per-frame world work out of the timing.
        renderer.BeginFrame(world);
        renderer.Render(world);
        renderer.EndOfFrame(world);
    }
}
BENCHMARK(BM_WorldFrame)->Name("WorldFrameThroughRenderer")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
