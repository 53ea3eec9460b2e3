#pragma once
// A World driven at a fixed frame time, for tests.
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/RectTransform.h"

namespace bulwark::test {

struct TestWorld {
    engine::World world;
    float frameTime = 1.0f / 60.0f;

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.input().BeginFrame();
            world.Frame(frameTime);
        }
    }
    // Runs frames until `seconds` of real (unscaled) time have passed.
    void RunFor(float seconds) { Frames(static_cast<int>(seconds / frameTime + 0.5f)); }
    // Taps the centre of the widget called `name` through the UI: press in one frame,
    // release in the next. False when there is no such widget.
    bool TapWidget(const char* name) {
        engine::GameObject* o = world.Find(name);
        auto* rect = o ? o->GetComponent<engine::RectTransform>() : nullptr;
        if (!rect) return false;
        const engine::RectF r = rect->ScreenRect();
        engine::Input& in = world.input();
        in.BeginFrame();
        in.SetPointerPosition({r.x + r.w / 2, r.y + r.h / 2});
        in.PressPointer();
        world.Frame(frameTime);
        in.BeginFrame();
        in.ReleasePointer();
        world.Frame(frameTime);
        return true;
    }
};

} // namespace bulwark::test
