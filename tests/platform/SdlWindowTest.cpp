// The real window path. Needs a display: CI runs it under xvfb-run; without DISPLAY or
// WAYLAND_DISPLAY the tests skip.
#include "engine/Image.h"
#include "engine/Log.h"
#include "platform/SdlRenderBackend.h"
#include "platform/SdlWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace bulwark::platform {
namespace {

using engine::Color;
using engine::Image;
using engine::Input;
using engine::IVec2;

// getenv returns null only for an unset name, so a variable that is set but empty still counts as
// a display. No connection is tried here.
bool HaveDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

// Gives each test a fresh 270x480 window and a backend made from its handle. SetUp checks both
// with ASSERT, so a test body runs only when both pointers are set.
class Windowed : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip leaves SetUp at once and the test body does not run, but TearDown still does: it
        // then resets two null pointers, which does nothing.
        if (!HaveDisplay()) GTEST_SKIP() << "no display (run under xvfb-run)";
        SdlWindowOptions options;
        options.size = {270, 480};
        window = SdlWindow::Create(options);
        ASSERT_NE(window, nullptr);
        backend = SdlRenderBackend::CreateForWindow(window->Handle());
        ASSERT_NE(backend, nullptr);
    }
    void TearDown() override {
        backend.reset(); // before the window
        window.reset();
    }
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<SdlRenderBackend> backend;
};

TEST_F(Windowed, DrawsAndCapturesTheFinishedFrameAfterPresenting) {
    EXPECT_EQ(window->WindowSize(), (IVec2{270, 480}));
    const IVec2 size = backend->Size();
    // Drawable pixels can outnumber window units on a high-density display, so the backend is held
    // to DrawableSize and not to 270x480.
    EXPECT_EQ(size, window->DrawableSize());
    backend->BeginFrame(Color::FromRGB(0x000080));
    backend->FillRect({10, 10, 50, 50}, Color::FromRGB(0xFF0000));
    backend->FillCircle({135, 240}, 30, Color::FromRGB(0x00FF00));
    backend->DrawText("Bulwark", {135, 400}, 24, Color::FromRGB(0xFFFFFF), engine::TextAlign::Center,
                      engine::TextVAlign::Middle, true);
    backend->EndFrame();
    Image frame;
    ASSERT_TRUE(backend->Capture(frame));
    ASSERT_EQ(frame.Width(), size.x);
    ASSERT_EQ(frame.Height(), size.y);
    // The probes stay away from edges, where blending could change a colour: (30, 30) is deep in
    // the rectangle, (135, 240) is the circle's centre, and (200, 100) is 65 to the right of that
    // centre, beyond its radius of 30. The background's 0x80 reads back as 128.
    EXPECT_EQ(frame.PixelAt(30, 30), (engine::Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(frame.PixelAt(135, 240), (engine::Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(frame.PixelAt(200, 100), (engine::Rgba8{0, 0, 128, 255}));
}

TEST_F(Windowed, PollEventsFeedsInputAndStopsOnQuit) {
    Input input;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_SPACE;
    key.key.keysym.scancode = SDL_SCANCODE_SPACE;
    key.key.windowID = SDL_GetWindowID(window->Handle());
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    EXPECT_TRUE(window->PollEvents(input));
    EXPECT_TRUE(input.KeyDown(engine::Key::Space));
    EXPECT_TRUE(window->PollEvents(input));
    EXPECT_FALSE(input.KeyDown(engine::Key::Space)) << "down lasts one frame";

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_FALSE(window->PollEvents(input));
    // The quit event has already been taken from the queue, so this second false must come from
    // remembered state.
    EXPECT_FALSE(window->PollEvents(input));
}

TEST_F(Windowed, ResizingFollowsTheDrawableAndIsRemembered) {
    SDL_SetWindowSize(window->Handle(), 300, 500);
    Input input;
    // A resize may take effect only once the window system answers. Events are pumped up to 20
    // times, 10 ms apart; if the size never arrives, the check after the loop fails and the test
    // does not hang.
    for (int i = 0; i < 20 && window->WindowSize() != IVec2{300, 500}; ++i) {
        window->PollEvents(input);
        SDL_Delay(10);
    }
    EXPECT_EQ(window->WindowSize(), (IVec2{300, 500}));
    backend->BeginFrame(Color::FromRGB(0x000000));
    EXPECT_EQ(backend->Size(), window->DrawableSize());
    backend->EndFrame();
    Image frame;
    ASSERT_TRUE(backend->Capture(frame));
    EXPECT_EQ(IVec2(frame.Width(), frame.Height()), window->DrawableSize());
}

TEST(WindowSize, DamagedStoredSizeFallsBackToThePortraitDefault) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display (run under xvfb-run)";
    // Has to exist before Create runs, or the message about the size would not be captured.
    engine::LogCapture log;
    SdlWindowOptions options;
    options.size = {-5, 100000};
    options.hidden = true;
    auto window = SdlWindow::Create(options);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(log.Contains("not usable"));
    const IVec2 size = window->WindowSize();
    EXPECT_LE(size.x, 540);
    EXPECT_LE(size.y, 960);
    EXPECT_GE(size.x, 160);
}

} // namespace
} // namespace bulwark::platform
