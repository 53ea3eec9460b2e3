#pragma once
// A world with a UISystem on a chosen window size, one canvas, and helpers to drive the
// pointer frame by frame. Optionally draws into a RecordingBackend.
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace bulwark::test {

class UIFixture : public ::testing::Test {
protected:
    using Vec2 = engine::Vec2;

    TestWorld t;
    engine::UISystem& ui = t.world.AddSystem<engine::UISystem>();
    engine::GameObject* canvasObject = nullptr;

    void SetUp() override {
        ui.SetScreenSize({1080, 1920});
        canvasObject = &MakeCanvas("Canvas", 0);
    }

    engine::GameObject& MakeCanvas(const std::string& name, int sortingOrder) {
        engine::GameObject& o = t.world.CreateObject(name);
        o.SetLayer(engine::kUILayer);
        o.AddComponent<engine::Canvas>().sortingOrder = sortingOrder;
        return o;
    }

    // A widget with its pivot at `centre` (canvas units from the parent's centre).
    engine::RectTransform& Widget(const std::string& name, engine::GameObject* parent, Vec2 centre, Vec2 size) {
        engine::RectTransform& rt = engine::RectTransform::Create(t.world, name, parent ? parent : canvasObject);
        rt.SetAnchoredPosition(centre);
        rt.SetSizeDelta(size);
        return rt;
    }

    // Window pixel of a canvas point (canvas units, y up) on the fixture's canvas.
    Vec2 Px(Vec2 canvasPoint) const { return canvasObject->GetComponent<engine::Canvas>()->CanvasToScreen(canvasPoint); }
    // Window pixel of the centre of a widget.
    static Vec2 Centre(const engine::RectTransform& rt) {
        const engine::RectF r = rt.ScreenRect();
        return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    }

    // One frame with the input set up by `feed` after the platform's BeginFrame.
    void Frame(const std::function<void(engine::Input&)>& feed = {}) {
        t.world.input().BeginFrame();
        if (feed) feed(t.world.input());
        t.world.Frame(t.frameTime);
    }
    void Press(Vec2 p) {
        Frame([&](engine::Input& in) { in.SetPointerPosition(p); in.PressPointer(); });
    }
    void MoveTo(Vec2 p) {
        Frame([&](engine::Input& in) { in.SetPointerPosition(p); });
    }
    void Release(Vec2 p) {
        Frame([&](engine::Input& in) { in.SetPointerPosition(p); in.ReleasePointer(); });
    }
    // Press and release within one frame.
    void Tap(Vec2 p) {
        Frame([&](engine::Input& in) {
            in.SetPointerPosition(p);
            in.PressPointer();
            in.ReleasePointer();
        });
    }
};

} // namespace bulwark::test
