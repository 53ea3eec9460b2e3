/*
 * Gathers input between BeginFrame calls, which clear only what belongs to one frame; held flags,
 * pointer position and stick carry over. Snapshot and Restore move all of it to and from a State.
 */
#include "engine/Input.h"

#include <algorithm>
#include <cstring>

namespace bulwark::engine {

void Input::BeginFrame() {
    pointerDown_ = pointerUp_ = false;
    wheel_ = {0, 0};
    keyDown_.fill(false);
    text_[0] = '\0';
}

Input::State Input::Snapshot() const {
    State s;
    s.pointer = pointer_;
    s.wheel = wheel_;
    s.stick = stick_;
    s.pointerDown = pointerDown_;
    s.pointerHeld = pointerHeld_;
    s.pointerUp = pointerUp_;
    for (std::size_t i = 0; i < keyDown_.size(); ++i) {
        if (keyDown_[i]) s.keysDown |= 1u << i;
        if (keyHeld_[i]) s.keysHeld |= 1u << i;
    }
    // Only the text itself: what BeginFrame left behind its end is no part of the frame.
    const std::size_t n = strnlen(text_.data(), text_.size() - 1);
    // The rest of s.text stays zero, so equal input gives equal States.
    std::copy_n(text_.begin(), n, s.text.begin());
    return s;
}

void Input::Restore(const State& s) {
    pointer_ = s.pointer;
    wheel_ = s.wheel;
    stick_ = s.stick;
    pointerDown_ = s.pointerDown;
    pointerHeld_ = s.pointerHeld;
    pointerUp_ = s.pointerUp;
    for (std::size_t i = 0; i < keyDown_.size(); ++i) {
        keyDown_[i] = (s.keysDown >> i) & 1u;
        keyHeld_[i] = (s.keysHeld >> i) & 1u;
    }
    text_ = s.text;
    // AppendText's strlen needs this terminator, whatever the State held.
    text_.back() = '\0';
}

void Input::PressKey(Key k) {
    // A repeat while the key is held is no new press.
    if (!keyHeld_[Index(k)]) keyDown_[Index(k)] = true;
    keyHeld_[Index(k)] = true;
}

// keyDown_ stays set, so a tap within one frame still reads as pressed.
void Input::ReleaseKey(Key k) { keyHeld_[Index(k)] = false; }

void Input::AppendText(const char* utf8) {
    const std::size_t used = std::strlen(text_.data());
    // strncat adds its own terminator, hence the -1: with 60 bytes used, at most 3 more are
    // copied.
    std::strncat(text_.data(), utf8, text_.size() - used - 1);
}

bool Input::AnyKeyOrButtonHeld() const {
    if (pointerHeld_) return true;
    for (bool h : keyHeld_) if (h) return true;
    return false;
}

bool Input::AnyKeyOrButtonDown() const {
    if (pointerDown_) return true;
    for (bool d : keyDown_) if (d) return true;
    return false;
}

} // namespace bulwark::engine
