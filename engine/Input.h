#pragma once
// The input state of one frame. The platform (SDL window or headless script) fills it
// before the frame runs; components only read it. Pointer positions are window pixels
// with the origin at the top-left. A touch is the primary pointer. A game controller's
// left stick is Stick() (x right, y up, each -1..1); its buttons are keys.
//
// State is the whole of one frame's input as a plain value, for replays: keys are bits by
// their Key number, so new keys go at the end of the list and old recordings keep meaning.
#include "engine/Math.h"

#include <array>
#include <cstdint>

namespace bulwark::engine {

// New keys go last: replays store keys by their number.
enum class Key : std::uint8_t { Escape, Space, S, F11, Return, Backspace, Left, Right, Up, Down, R, A, D,
                                PadSouth, PadStart, Count };

class Input {
public:
    struct State {
        Vec2 pointer{0, 0};
        Vec2 wheel{0, 0};
        Vec2 stick{0, 0};
        bool pointerDown = false, pointerHeld = false, pointerUp = false;
        std::uint32_t keysDown = 0, keysHeld = 0;  // bit i: Key(i)
        std::array<char, 64> text{};               // always ends in a 0
        bool operator==(const State&) const = default;
    };
    static_assert(static_cast<int>(Key::Count) <= 32, "State keeps keys in 32 bits");
    State Snapshot() const;
    void Restore(const State& state);

    // The platform calls BeginFrame() before feeding this frame's events.
    void BeginFrame();

    void SetPointerPosition(Vec2 p) { pointer_ = p; }
    void PressPointer() { pointerDown_ = true; pointerHeld_ = true; }
    void ReleasePointer() { pointerUp_ = true; pointerHeld_ = false; }
    void PressKey(Key k);
    void ReleaseKey(Key k);
    void AppendText(const char* utf8);
    // Mouse wheel turned this frame, in notches (x right, y away from the user).
    void AddWheel(Vec2 notches) { wheel_ += notches; }
    void SetStick(Vec2 stick) { stick_ = stick; }

    Vec2 PointerPosition() const { return pointer_; }
    bool PointerDown() const { return pointerDown_; }   // pressed this frame
    bool PointerHeld() const { return pointerHeld_; }
    bool PointerUp() const { return pointerUp_; }       // released this frame
    bool KeyDown(Key k) const { return keyDown_[Index(k)]; }
    bool KeyHeld(Key k) const { return keyHeld_[Index(k)]; }
    bool AnyKeyOrButtonHeld() const;
    bool AnyKeyOrButtonDown() const;
    Vec2 Wheel() const { return wheel_; }
    Vec2 Stick() const { return stick_; }
    // Text typed this frame (UTF-8), for input fields.
    const char* TextTyped() const { return text_.data(); }

private:
    static std::size_t Index(Key k) { return static_cast<std::size_t>(k); }
    Vec2 pointer_{0, 0};
    Vec2 wheel_{0, 0};
    Vec2 stick_{0, 0};
    bool pointerDown_ = false, pointerHeld_ = false, pointerUp_ = false;
    std::array<bool, static_cast<std::size_t>(Key::Count)> keyDown_{}, keyHeld_{};
    std::array<char, 64> text_{};
};

} // namespace bulwark::engine
