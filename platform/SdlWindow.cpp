/*
 * Opens an SDL window and, on each poll, drains SDL's event queue into engine::Input. Creation
 * starts the video subsystem before the window, and destruction runs the other way, so video
 * outlives the window and the open controllers. Polling opens and closes controllers itself, then
 * hands every event, with the current window geometry, to translator_ and acts on the answer. The
 * last windowed size is kept apart from the live one, so fullscreen does not overwrite it.
 */
#include "platform/SdlWindow.h"

#include "engine/Log.h"
#include "engine/RenderBackend.h"

#include <algorithm>

namespace bulwark::platform {

using engine::IVec2;
using engine::Log;

namespace {

constexpr IVec2 kDefaultSize{540, 960};
constexpr int kMinSide = 160;

// A stored size can be stale or damaged: keep it within the usable desktop.
IVec2 SaneSize(IVec2 wanted) {
    // One bad side discards both: 100x900 becomes 540x960, not 160x900. A size of 0x0 takes the
    // default without a warning.
    if (wanted.x < kMinSide || wanted.y < kMinSide || wanted.x > engine::RenderBackend::kMaxSide ||
        wanted.y > engine::RenderBackend::kMaxSide) {
        if (wanted != IVec2{0, 0})
            Log::Warning("Window: size " + std::to_string(wanted.x) + "x" + std::to_string(wanted.y) +
                         " is not usable; using 540x960");
        wanted = kDefaultSize;
    }
    SDL_Rect usable{};
    // Each side is cut on its own, so 540x960 with a usable area of 1366x728 becomes 540x728. If
    // the query fails, the size stays as it is.
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w >= kMinSide && usable.h >= kMinSide) {
        wanted.x = std::min(wanted.x, usable.w);
        wanted.y = std::min(wanted.y, usable.h);
    }
    return wanted;
}

} // namespace

std::unique_ptr<SdlWindow> SdlWindow::Create(const SdlWindowOptions& options) {
    // A touch must arrive once, as a touch; and Android's back key must reach us.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error(std::string("Window: cannot start video (") + SDL_GetError() + ")");
        return nullptr;
    }
    const IVec2 size = SaneSize(options.size);
    Uint32 flags = SDL_WINDOW_RESIZABLE | (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          size.x, size.y, flags);
    if (!window) {
        Log::Error(std::string("Window: cannot create the window: ") + SDL_GetError());
        // Subsystem starts are counted, so this failure path must give back the one taken above;
        // no object exists yet whose destructor would do it.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window, kMinSide, kMinSide);
    // Controllers are welcome, not needed: without the subsystem the keys and mouse still play.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        Log::Info(std::string("Window: no game controllers (") + SDL_GetError() + ")");
    std::unique_ptr<SdlWindow> result(new SdlWindow(window));
    // Set here because a window that starts in fullscreen would otherwise report 0x0 until its
    // first windowed resize.
    result->windowedSize_ = size;
    result->translator_.SetFocusPauses(options.focusPauses);
    return result;
}

SdlWindow::SdlWindow(SDL_Window* window) : window_(window) {}

SdlWindow::~SdlWindow() {
    // Controllers must be closed while their subsystem is still running. That subsystem is
    // optional, hence the check before quitting it.
    for (SDL_GameController* c : controllers_) SDL_GameControllerClose(c);
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::SetPauseCallback(std::function<void(bool)> callback) { translator_.SetPauseCallback(std::move(callback)); }

int SdlWindow::RefreshRate() const {
    SDL_DisplayMode mode{};
    if (SDL_GetWindowDisplayMode(window_, &mode) != 0) return 0;
    return std::max(mode.refresh_rate, 0);
}

IVec2 SdlWindow::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    return {w, h};
}

void SdlWindow::SetTextInputActive(bool active) {
    // Returns early when nothing changes, so a caller may repeat the same state every frame
    // without restarting text input.
    if (static_cast<bool>(SDL_IsTextInputActive()) == active) return;
    if (active) SDL_StartTextInput();
    else SDL_StopTextInput();
}

bool SdlWindow::IsFullscreen() const {
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

void SdlWindow::SetFullscreen(bool fullscreen) {
    if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        Log::Warning(std::string("Window: cannot change fullscreen: ") + SDL_GetError());
}

SdlEventTranslator::Geometry SdlWindow::CurrentGeometry() const {
    SdlEventTranslator::Geometry g;
    SDL_GetWindowSize(window_, &g.windowPoints.x, &g.windowPoints.y);
    g.pixels = DrawableSize();
    return g;
}

bool SdlWindow::PollEvents(engine::Input& input) {
    input.BeginFrame();
    // One snapshot serves the whole queue until a resize replaces it, so events queued after the
    // resize are translated with the new size.
    SdlEventTranslator::Geometry geometry = CurrentGeometry();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_CONTROLLERDEVICEADDED) {
            // For an added device `which` is a device index; for a removed one it is an instance
            // id, hence the different lookup below.
            if (SDL_GameController* c = SDL_GameControllerOpen(event.cdevice.which)) {
                controllers_.push_back(c);
                Log::Info(std::string("Window: game controller ") + (SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "?"));
            }
        } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
            SDL_GameController* gone = SDL_GameControllerFromInstanceID(event.cdevice.which);
            // Dropped from the list before closing, so the destructor cannot close it a second
            // time. A null `gone` matches nothing, as only opened controllers are stored.
            std::erase(controllers_, gone);
            if (gone) SDL_GameControllerClose(gone);
        }
        switch (translator_.Handle(event, input, geometry)) {
        // Leaves only the switch: the rest of the queue is still drained, and open_ is never set
        // back to true.
        case SdlEventTranslator::Action::Quit: open_ = false; break;
        case SdlEventTranslator::Action::ToggleFullscreen: ToggleFullscreen(); break;
        case SdlEventTranslator::Action::Resized:
            geometry = CurrentGeometry();
            if (!IsFullscreen()) windowedSize_ = geometry.windowPoints;
            break;
        case SdlEventTranslator::Action::None: break;
        }
    }
    return open_;
}

} // namespace bulwark::platform
