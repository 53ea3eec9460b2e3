#pragma once
// A World driven at a fixed frame time, for tests.
#include "engine/World.h"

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
};

} // namespace bulwark::test
