#pragma once
// Turns SDL events into engine::Input for one frame. Kept apart from SdlWindow so it can
// be driven with hand-made events and no display.
//
// - Pointer positions are output pixels (the drawable), the space the renderer draws in;
//   mouse coordinates are scaled from window points, touch from normalized 0..1.
// - The first finger down is the primary pointer until it lifts; other fingers are
//   ignored. Mouse events synthesised from touches (which == SDL_TOUCH_MOUSEID) are
//   dropped so a touch never arrives twice.
// - Escape and the Android back key both read as Key::Escape; key repeats are ignored.
// - A game controller's left stick is Input::Stick (y up, a small dead zone read as 0);
//   its south button is Key::PadSouth and its start button Key::PadStart. A controller
//   that goes away leaves the stick centred and its buttons up.
// - Losing focus, being hidden or minimised, or going to the background reports
//   paused = true once; paused = false follows once none of them holds any more.
//   Where the program plays (a script, the autoplayer) the focus is no reason: its input
//   does not go where the focus goes, and nobody would click the window to bring it back.
#include "engine/Input.h"

#include <SDL.h>

#include <functional>

namespace bulwark::platform {

class SdlEventTranslator {
public:
    enum class Action { None, Quit, ToggleFullscreen, Resized };

    struct Geometry {
        engine::IVec2 windowPoints{1, 1}; // window size in SDL's window coordinates
        engine::IVec2 pixels{1, 1};       // drawable size in pixels
    };

    void SetPauseCallback(std::function<void(bool paused)> callback) { onPause_ = std::move(callback); }
    void SetFocusPauses(bool pauses) { focusPauses_ = pauses; }

    Action Handle(const SDL_Event& event, engine::Input& input, const Geometry& geometry);

    bool Paused() const { return paused_; }

private:
    enum Reason : unsigned { kUnfocused = 1, kHidden = 2, kMinimised = 4, kBackground = 8 };
    void Set(Reason reason, bool on);

    std::function<void(bool)> onPause_;
    bool paused_ = false;
    bool focusPauses_ = true;
    unsigned reasons_ = 0;
    bool fingerDown_ = false;
    SDL_FingerID primaryFinger_ = 0;
};

} // namespace bulwark::platform
