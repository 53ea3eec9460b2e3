#pragma once
// Resumable routines on C++20 coroutines.
//
//   Routine Blink(Light& l) {
//       while (true) { l.Toggle(); co_await WaitForSeconds{0.5f}; }
//   }
//   StartRoutine(Blink(light));          // from a Component
//
// A started routine runs its first step at once, inside StartRoutine. Afterwards it is
// resumed by the World once per frame (after Update) when its wait is over; EndOfFrame
// waits resume after rendering. A wait on an HTTP request resumes in the frame whose
// pump completed it. Every wait yields at least until the next frame, so a
// loop can never spin inside one frame - awaiting a routine that has already finished
// included. A routine ends when it returns, when its component's object is deactivated
// or destroyed, or when it is stopped. An exception escaping a routine is logged and
// ends that routine only.
#include "engine/SlotPool.h"

#include <coroutine>
#include <cstdint>
#include <functional>
#include <vector>

namespace bulwark::engine {

class Component;
class HttpRequest;
class RoutineScheduler;
class Time;

struct WaitForSeconds { float seconds; };          // scaled time: frozen at time scale 0
struct WaitForSecondsRealtime { float seconds; };  // real time
struct NextFrame {};
struct EndOfFrame {};
struct WaitUntil { std::function<bool()> condition; };

class RoutineHandle {
public:
    RoutineHandle() = default;
    bool IsValid() const { return slot_.IsValid(); }

private:
    friend class RoutineScheduler;
    explicit RoutineHandle(SlotHandle slot) : slot_(slot) {}
    SlotHandle slot_;
};

enum class WaitKind : std::uint8_t { None, Seconds, Realtime, NextFrame, EndOfFrame, Until, Routine, Http };

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct Suspend {
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        void await_resume() const noexcept {}
    };

    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        Component* owner = nullptr;
        WaitKind kind = WaitKind::None;
        double until = 0;
        std::function<bool()> condition;
        RoutineHandle waitOn;
        const HttpRequest* http = nullptr;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        Suspend await_transform(WaitForSeconds w);
        Suspend await_transform(WaitForSecondsRealtime w);
        Suspend await_transform(NextFrame);
        Suspend await_transform(EndOfFrame);
        Suspend await_transform(WaitUntil w);
        Suspend await_transform(RoutineHandle h);
        Suspend await_transform(Routine&& child);  // starts it on the same component, waits for it
        // Until the request is done (the World pumps the client before Update). The
        // request must outlive the wait: keep it in a local of the routine.
        Suspend await_transform(const HttpRequest& request);
    };

    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

private:
    friend class RoutineScheduler;
    explicit Routine(Handle h) : h_(h) {}
    Handle Release() {
        Handle h = h_;
        h_ = {};
        return h;
    }
    Handle h_;
};

// Owns every running routine of one World.
class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& time);
    ~RoutineScheduler();

    RoutineHandle Start(Component* owner, Routine routine);
    bool IsRunning(RoutineHandle h) const;
    void Stop(RoutineHandle h);
    void StopAll(const Component* owner);
    void StopEverything();

    // Called by the World: the frame number at the start of each frame, the per-frame
    // pass after Update, and the end-of-frame pass after rendering.
    void BeginFrame(long frame) { frame_ = frame; }
    void ResumeFrame(long frame);
    void ResumeEndOfFrame(long frame);

    std::size_t RunningCount() const;
    const Time& time() const { return time_; }

private:
    struct Entry {
        Routine::Handle handle;
        Component* owner = nullptr;
        long lastFrame = -1;        // frame of the last resume: at most once per pass
        bool dead = false;
        bool running = false;
    };
    void Step(std::uint32_t index);
    bool Ready(const Entry& e, bool endOfFrame) const;
    void Resume(long frame, bool endOfFrame);
    void Release(std::uint32_t index);
    void Sweep();

    const Time& time_;
    SlotPool<Entry> entries_;
    std::vector<std::uint32_t> order_;     // start order of live entries
    long frame_ = 0;
    int depth_ = 0;
    bool needsSweep_ = false;
};

} // namespace bulwark::engine
