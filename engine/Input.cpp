#include "engine/Input.h"

#include <cstring>

namespace bulwark::engine {

void Input::BeginFrame() {
    pointerDown_ = pointerUp_ = false;
    wheel_ = {0, 0};
    keyDown_.fill(false);
    text_[0] = '\0';
}

void Input::PressKey(Key k) {
    if (!keyHeld_[Index(k)]) keyDown_[Index(k)] = true;
    keyHeld_[Index(k)] = true;
}

void Input::ReleaseKey(Key k) { keyHeld_[Index(k)] = false; }

void Input::AppendText(const char* utf8) {
    const std::size_t used = std::strlen(text_.data());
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
