/*
 * Sorts each SDL event by type and either updates the Input it is given or hands the caller an
 * Action to carry out. Pause events go to Set instead, which gathers the reasons as bits and calls
 * the callback when the combined state flips. Handle is the only entry, and finger and pause state
 * live in the object between calls, so one translator must see the events in the order they came.
 * The helpers above it turn raw keys, stick values and coordinates into engine terms.
 */
#include "platform/SdlEventTranslator.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace bulwark::platform {

using engine::Input;
using engine::Key;
using engine::Vec2;

namespace {

// The back button is tested by scancode as well as by key symbol, so either one is enough. An
// unmapped key gives nullopt and Handle drops the event.
std::optional<Key> MapKey(const SDL_Keysym& k) {
    if (k.scancode == SDL_SCANCODE_AC_BACK) return Key::Escape;
    switch (k.sym) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return Key::Escape;
    case SDLK_SPACE: return Key::Space;
    case SDLK_s: return Key::S;
    case SDLK_r: return Key::R;
    case SDLK_a: return Key::A;
    case SDLK_d: return Key::D;
    case SDLK_F11: return Key::F11;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    default: return std::nullopt;
    }
}

// Stick readings this close to the centre are a resting stick's noise.
constexpr float kStickNoise = 0.12f;

// The range is lopsided: -32768 / 32767 falls just below -1, hence the clamp. A raw 3932 still
// reads as 0 and 3933 comes through as about 0.12, because values past the threshold are not
// rescaled.
float StickAxis(Sint16 value) {
    const float v = std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
    return std::abs(v) < kStickNoise ? 0.0f : v;
}

// With 800 window points over 1600 pixels the factor is 2, so x = 100 becomes 200. The max keeps a
// window of zero size from dividing by zero.
Vec2 FromWindowPoints(int x, int y, const SdlEventTranslator::Geometry& g) {
    const float sx = static_cast<float>(g.pixels.x) / static_cast<float>(std::max(g.windowPoints.x, 1));
    const float sy = static_cast<float>(g.pixels.y) / static_cast<float>(std::max(g.windowPoints.y, 1));
    return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
}

Vec2 FromNormalized(float x, float y, const SdlEventTranslator::Geometry& g) {
    return {std::clamp(x, 0.0f, 1.0f) * static_cast<float>(g.pixels.x),
            std::clamp(y, 0.0f, 1.0f) * static_cast<float>(g.pixels.y)};
}

} // namespace

// Losing focus and then minimising makes reasons_ 1 and then 5, with one callback. Restoring
// leaves 1, still paused, and only regaining focus brings it to 0 and reports false.
void SdlEventTranslator::Set(Reason reason, bool on) {
    reasons_ = on ? reasons_ | reason : reasons_ & ~reason;
    const bool paused = reasons_ != 0;
    if (paused == paused_) return;
    // Stored before the callback runs, so Paused() already agrees with the argument inside it.
    paused_ = paused;
    if (onPause_) onPause_(paused);
}

SdlEventTranslator::Action SdlEventTranslator::Handle(const SDL_Event& e, Input& input, const Geometry& g) {
    switch (e.type) {
    case SDL_QUIT: return Action::Quit;

    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: return Action::Quit;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // The setting guards only the loss. A gain clears the bit regardless, so a pause set
            // before the setting was switched off can still end.
            if (focusPauses_) Set(kUnfocused, true);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: Set(kUnfocused, false); break;
        case SDL_WINDOWEVENT_HIDDEN: Set(kHidden, true); break;
        case SDL_WINDOWEVENT_SHOWN: Set(kHidden, false); break;
        case SDL_WINDOWEVENT_MINIMIZED: Set(kMinimised, true); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: Set(kMinimised, false); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: return Action::Resized;
        default: break;
        }
        break;

    case SDL_APP_WILLENTERBACKGROUND: Set(kBackground, true); break;
    case SDL_APP_DIDENTERFOREGROUND: Set(kBackground, false); break;

    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        input.SetPointerPosition(FromWindowPoints(e.motion.x, e.motion.y, g));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        // The position goes in before the press or release, so the click counts where it happened
        // and not at the last motion event.
        input.SetPointerPosition(FromWindowPoints(e.button.x, e.button.y, g));
        if (e.type == SDL_MOUSEBUTTONDOWN) input.PressPointer();
        else input.ReleasePointer();
        break;

    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        // SDL negates both values when the direction is flipped; multiplying by -1 undoes that.
        const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        input.AddWheel({e.wheel.preciseX * flip, e.wheel.preciseY * flip});
        break;
    }

    case SDL_FINGERDOWN:
        // When the primary finger lifts, a second one still on the glass does not take over: it
        // has to go down again.
        if (fingerDown_) break;
        fingerDown_ = true;
        primaryFinger_ = e.tfinger.fingerId;
        input.SetPointerPosition(FromNormalized(e.tfinger.x, e.tfinger.y, g));
        input.PressPointer();
        break;
    case SDL_FINGERMOTION:
        if (fingerDown_ && e.tfinger.fingerId == primaryFinger_)
            input.SetPointerPosition(FromNormalized(e.tfinger.x, e.tfinger.y, g));
        break;
    case SDL_FINGERUP:
        if (fingerDown_ && e.tfinger.fingerId == primaryFinger_) {
            fingerDown_ = false;
            input.SetPointerPosition(FromNormalized(e.tfinger.x, e.tfinger.y, g));
            input.ReleasePointer();
        }
        break;

    case SDL_KEYDOWN: {
        if (e.key.repeat) break;
        const std::optional<Key> key = MapKey(e.key.keysym);
        if (!key) break;
        input.PressKey(*key);
        if (*key == Key::F11) return Action::ToggleFullscreen;
        break;
    }
    case SDL_KEYUP:
        if (const std::optional<Key> key = MapKey(e.key.keysym)) input.ReleaseKey(*key);
        break;

    case SDL_TEXTINPUT: input.AppendText(e.text.text); break;

    case SDL_CONTROLLERAXISMOTION: {
        // An axis event carries one axis only, so the current stick is read first to keep the
        // other.
        Vec2 stick = input.Stick();
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) stick.x = StickAxis(e.caxis.value);
        else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) stick.y = -StickAxis(e.caxis.value);  // SDL's y is down
        else break;
        input.SetStick(stick);
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        Key key;
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A) key = Key::PadSouth;
        else if (e.cbutton.button == SDL_CONTROLLER_BUTTON_START) key = Key::PadStart;
        else break;
        if (e.type == SDL_CONTROLLERBUTTONDOWN) input.PressKey(key);
        else input.ReleaseKey(key);
        break;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
        input.SetStick({0, 0});
        input.ReleaseKey(Key::PadSouth);
        input.ReleaseKey(Key::PadStart);
        break;

    default: break;
    }
    return Action::None;
}

} // namespace bulwark::platform
