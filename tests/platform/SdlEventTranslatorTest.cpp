// SDL events to engine input, with hand-made events (no display needed).
#include "platform/SdlEventTranslator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace bulwark::platform {
namespace {

using engine::Input;
using engine::Key;
using engine::Vec2;
using Action = SdlEventTranslator::Action;

// Feeds hand-built SDL events to one translator and checks what reaches the engine input or which
// action comes back. The builders zero the event and set just the fields the translator may need
// to tell events apart. The fixture keeps the translator, the input and the window geometry alive
// for one test, so the primary finger and the reasons for a pause carry over from one Feed to the
// next. BeginFrame on the input starts a new frame, which ends the down and up edges but keeps
// what is held.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1, not in points as for the
// mouse, so they scale by the drawable size: x 0.25 of 1080 becomes 270.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Keycode and scancode are set separately so that a test can pair an unknown keycode with a known
// scancode. A nonzero repeat marks the event as auto-repeat of a key already held.
SDL_Event KeyEvent(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    e.key.repeat = repeat;
    return e;
}

SDL_Event WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// GoogleTest builds a new fixture for every test, so no finger, held key or pause reason leaks
// from one test into the next.
class Translator : public ::testing::Test {
protected:
    // The geometry goes in with every event; pointer tests drop the returned action, window and
    // quit tests check it.
    Action Feed(const SDL_Event& e) { return translator.Handle(e, input, geometry); }
    SdlEventTranslator translator;
    Input input;
    // A window of 540x960 points drawn at twice the pixel density.
    SdlEventTranslator::Geometry geometry{{540, 960}, {1080, 1920}};
};

TEST_F(Translator, MouseDrivesThePointerInDrawablePixels) {
    input.BeginFrame();
    Feed(MouseMotion(100, 200));
    // 1080 / 540 = 2 pixels per point, so (100, 200) becomes (200, 400).
    EXPECT_EQ(input.PointerPosition(), (Vec2{200, 400}));
    Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20));
    EXPECT_TRUE(input.PointerDown());
    EXPECT_TRUE(input.PointerHeld());
    EXPECT_EQ(input.PointerPosition(), (Vec2{20, 40}));
    input.BeginFrame();
    // A release carries a position too and must move the pointer there, with no motion event
    // before it.
    Feed(MouseButton(SDL_MOUSEBUTTONUP, 30, 40));
    EXPECT_TRUE(input.PointerUp());
    EXPECT_FALSE(input.PointerHeld());
    EXPECT_EQ(input.PointerPosition(), (Vec2{60, 80}));
}

TEST_F(Translator, OtherMouseButtonsAreIgnored) {
    input.BeginFrame();
    Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20, 0, SDL_BUTTON_RIGHT));
    EXPECT_FALSE(input.PointerDown());
}

TEST_F(Translator, WheelNotchesAddUpWithinAFrameAndFlippedWheelsAreTurnedBack) {
    // Sets the precise float fields and leaves the integer ones at zero, so a translator reading
    // the integers would see no movement.
    auto wheel = [](float x, float y, Uint32 direction, Uint32 which = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.which = which;
        e.wheel.preciseX = x;
        e.wheel.preciseY = y;
        e.wheel.direction = direction;
        return e;
    };
    input.BeginFrame();
    Feed(wheel(0, -1, SDL_MOUSEWHEEL_NORMAL));
    Feed(wheel(0.5f, -0.5f, SDL_MOUSEWHEEL_NORMAL));
    Feed(wheel(0, 2, SDL_MOUSEWHEEL_NORMAL, SDL_TOUCH_MOUSEID));  // a touch's wheel: ignored
    // y is -1 - 0.5 = -1.5; had the touch's wheel counted, it would be 0.5.
    EXPECT_EQ(input.Wheel(), (Vec2{0.5f, -1.5f}));
    input.BeginFrame();
    EXPECT_EQ(input.Wheel(), (Vec2{0, 0}));
    // SDL reports a flipped wheel with its sign reversed, so 1 has to arrive as -1.
    Feed(wheel(0, 1, SDL_MOUSEWHEEL_FLIPPED));  // natural scrolling
    EXPECT_EQ(input.Wheel(), (Vec2{0, -1}));
}

TEST_F(Translator, ATouchArrivesOnlyOnceEvenWithSynthesisedMouseEvents) {
    input.BeginFrame();
    Feed(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f));
    // SDL can send mouse events for a touch as well, marked with SDL_TOUCH_MOUSEID. If they got
    // through, the pointer would jump to (2, 2) instead of staying at (540, 480).
    Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_TOUCH_MOUSEID));
    Feed(MouseMotion(1, 1, SDL_TOUCH_MOUSEID));
    EXPECT_TRUE(input.PointerDown());
    EXPECT_EQ(input.PointerPosition(), (Vec2{540, 480}));
    input.BeginFrame();
    Feed(Finger(SDL_FINGERMOTION, 7, 0.25f, 0.5f));
    EXPECT_FALSE(input.PointerDown());
    EXPECT_TRUE(input.PointerHeld());
    EXPECT_EQ(input.PointerPosition(), (Vec2{270, 960}));
    input.BeginFrame();
    // The synthesised release comes before the real one here and must not end the touch early.
    Feed(MouseButton(SDL_MOUSEBUTTONUP, 1, 1, SDL_TOUCH_MOUSEID));
    EXPECT_FALSE(input.PointerUp());
    Feed(Finger(SDL_FINGERUP, 7, 1.0f, 1.0f));
    EXPECT_TRUE(input.PointerUp());
    EXPECT_EQ(input.PointerPosition(), (Vec2{1080, 1920}));
}

TEST_F(Translator, OnlyThePrimaryFingerMovesThePointer) {
    input.BeginFrame();
    Feed(Finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f));
    Feed(Finger(SDL_FINGERDOWN, 2, 0.9f, 0.9f));
    Feed(Finger(SDL_FINGERMOTION, 2, 0.8f, 0.8f));
    // 0.1 of 1080x1920 is (108, 192), the first finger's place; the second finger would have put
    // it at (864, 1536).
    EXPECT_EQ(input.PointerPosition(), (Vec2{108, 192}));
    input.BeginFrame();
    Feed(Finger(SDL_FINGERUP, 2, 0.8f, 0.8f));
    EXPECT_FALSE(input.PointerUp());
    EXPECT_TRUE(input.PointerHeld());
    // Lifting the primary finger ends the press and frees its place for a later touch.
    Feed(Finger(SDL_FINGERUP, 1, 0.2f, 0.2f));
    EXPECT_TRUE(input.PointerUp());
    // The next touch becomes primary, whichever finger it is.
    input.BeginFrame();
    Feed(Finger(SDL_FINGERDOWN, 2, 0.5f, 0.5f));
    EXPECT_TRUE(input.PointerDown());
}

// The row with SDLK_UNKNOWN shows that the back key is also recognised by its scancode when the
// keycode says nothing.
TEST_F(Translator, KeysMapToEngineKeys) {
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode scancode;
        Key key;
    } cases[] = {
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, Key::Escape},
        {SDLK_AC_BACK, SDL_SCANCODE_AC_BACK, Key::Escape},
        {SDLK_UNKNOWN, SDL_SCANCODE_AC_BACK, Key::Escape},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, Key::Space},
        {SDLK_s, SDL_SCANCODE_S, Key::S},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, Key::Return},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, Key::Return},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, Key::Backspace},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, Key::Left},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, Key::Right},
        {SDLK_UP, SDL_SCANCODE_UP, Key::Up},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, Key::Down},
    };
    for (const Case& c : cases) {
        // Several rows share one engine key, so a new Input for each row keeps an earlier press
        // from hiding a failed mapping.
        Input fresh;
        fresh.BeginFrame();
        EXPECT_EQ(translator.Handle(KeyEvent(SDL_KEYDOWN, c.sym, c.scancode), fresh, geometry), Action::None);
        EXPECT_TRUE(fresh.KeyDown(c.key)) << SDL_GetKeyName(c.sym);
        fresh.BeginFrame();
        translator.Handle(KeyEvent(SDL_KEYUP, c.sym, c.scancode), fresh, geometry);
        EXPECT_FALSE(fresh.KeyHeld(c.key)) << SDL_GetKeyName(c.sym);
    }
}

TEST_F(Translator, RepeatsAndUnknownKeysAreIgnored) {
    input.BeginFrame();
    Feed(KeyEvent(SDL_KEYDOWN, SDLK_q, SDL_SCANCODE_Q));
    // Space is a mapped key, so it is the repeat flag alone that must stop this event.
    Feed(KeyEvent(SDL_KEYDOWN, SDLK_SPACE, SDL_SCANCODE_SPACE, 1));
    EXPECT_FALSE(input.AnyKeyOrButtonDown());
}

TEST_F(Translator, F11AsksForFullscreenAndQuitEventsEndTheLoop) {
    input.BeginFrame();
    EXPECT_EQ(Feed(KeyEvent(SDL_KEYDOWN, SDLK_F11, SDL_SCANCODE_F11)), Action::ToggleFullscreen);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(Feed(quit), Action::Quit);
    // A close request on the window ends the loop just as SDL_QUIT does.
    EXPECT_EQ(Feed(WindowEvent(SDL_WINDOWEVENT_CLOSE)), Action::Quit);
    EXPECT_EQ(Feed(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED)), Action::Resized);
}

TEST_F(Translator, TypedTextIsAppended) {
    input.BeginFrame();
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, "ab");
    Feed(e);
    // Two bytes of UTF-8 for one letter. The copy overwrites "ab" in the event, so the joined text
    // can come only from the input's own buffer.
    std::strcpy(e.text.text, "\xc3\xa9");
    Feed(e);
    EXPECT_STREQ(input.TextTyped(), "ab\xc3\xa9");
}

// Traced: focus lost reports true; background and minimised add reasons silently; focus and
// foreground take two away; restored removes the last and reports false; hidden and shown give the
// second pair.
TEST_F(Translator, PauseHoldsWhileAnyReasonHoldsAndIsReportedOncePerChange) {
    std::vector<bool> calls;
    translator.SetPauseCallback([&](bool paused) { calls.push_back(paused); });
    SDL_Event background{};
    background.type = SDL_APP_WILLENTERBACKGROUND;
    SDL_Event foreground{};
    foreground.type = SDL_APP_DIDENTERFOREGROUND;
    Feed(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Feed(background); // already paused
    Feed(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    Feed(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    Feed(foreground);
    EXPECT_TRUE(translator.Paused()) << "still minimised";
    Feed(WindowEvent(SDL_WINDOWEVENT_RESTORED));
    // Focus is gained again with no reason left, so this must not report a second false.
    Feed(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    Feed(WindowEvent(SDL_WINDOWEVENT_HIDDEN));
    Feed(WindowEvent(SDL_WINDOWEVENT_SHOWN));
    EXPECT_EQ(calls, (std::vector<bool>{true, false, true, false}));
    EXPECT_FALSE(translator.Paused());
}

// Where the program plays, losing the focus is no pause; being hidden still is.
TEST_F(Translator, WithoutFocusPausingOnlyTheOtherReasonsPause) {
    std::vector<bool> calls;
    translator.SetPauseCallback([&](bool paused) { calls.push_back(paused); });
    translator.SetFocusPauses(false);
    Feed(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_FALSE(translator.Paused());
    Feed(WindowEvent(SDL_WINDOWEVENT_HIDDEN));
    Feed(WindowEvent(SDL_WINDOWEVENT_SHOWN));
    // This gain has no counted loss before it and must add no call, which leaves one pair from
    // hidden and shown.
    Feed(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(translator.Paused());
}

} // namespace
} // namespace bulwark::platform
