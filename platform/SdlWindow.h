#pragma once
// The game's desktop/mobile window: resizable, titled, portrait 540x960 unless told
// otherwise, and the event pump that feeds engine::Input each frame.
//
// Usage:
//   auto window = SdlWindow::Create({.size = storedSize});
//   auto backend = SdlRenderBackend::CreateForWindow(window->Handle());
//   while (window->PollEvents(input)) { ...run a frame... }
//   prefs.store(window->WindowSize());   // the app keeps the size between runs
// Destroy the render backend before the window. F11 toggles desktop fullscreen here;
// WindowSize() is the last windowed (not fullscreen) size, in window coordinates.
#include "engine/Input.h"
#include "platform/SdlEventTranslator.h"

#include <functional>
#include <memory>
#include <vector>
#include <string>

namespace bulwark::platform {

struct SdlWindowOptions {
    engine::IVec2 size{540, 960};
    std::string title = "Bulwark";
    bool fullscreen = false;
    bool hidden = false; // tests
    bool focusPauses = true;  // false where the program plays (see SdlEventTranslator)
};

class SdlWindow {
public:
    // Starts SDL's video subsystem; nullptr (logged) when there is no display.
    static std::unique_ptr<SdlWindow> Create(const SdlWindowOptions& options = {});
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    SDL_Window* Handle() const { return window_; }

    // Starts the input's frame, then drains SDL's queue into it. False once the window
    // was closed or the application asked to quit (and on every call after that).
    bool PollEvents(engine::Input& input);

    // Called with true when the app loses focus or goes to the background, false when
    // it comes back.
    void SetPauseCallback(std::function<void(bool paused)> callback);

    // Frames per second of the display the window is on; 0 when it does not say.
    int RefreshRate() const;

    engine::IVec2 WindowSize() const { return windowedSize_; }
    engine::IVec2 DrawableSize() const;
    // Text input events on or off (on-screen keyboards follow this); on by default on
    // desktops. The app turns it on while a UI input field has the focus.
    void SetTextInputActive(bool active);
    bool IsFullscreen() const;
    void SetFullscreen(bool fullscreen);
    void ToggleFullscreen() { SetFullscreen(!IsFullscreen()); }

private:
    explicit SdlWindow(SDL_Window* window);
    SdlEventTranslator::Geometry CurrentGeometry() const;

    SDL_Window* window_ = nullptr;
    SdlEventTranslator translator_;
    std::vector<SDL_GameController*> controllers_;  // opened as they are plugged in
    engine::IVec2 windowedSize_{0, 0};
    bool open_ = true;
};

} // namespace bulwark::platform
