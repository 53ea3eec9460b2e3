#pragma once
// Paces the windowed loop. Vsync alone does not hold a frame rate: a software renderer
// or a virtual display presents at once, and the loop would spin a core. So after each
// frame's work the loop calls Wait(), which sleeps out what is left of the frame's
// period with an absolute-deadline sleep.
//
// - The period is 1 / rate, the rate being the target asked for that frame
//   (Time::targetFrameRate(); 0 or less: the display's refresh, 60 when unknown).
// - While the game is paused (hidden, minimised, out of focus) the rate is at most
//   kPausedRate: the loop still polls and redraws, slowly.
// - A frame that overran its deadline by more than a period starts the next period from
//   now: a stall is not made up by a burst of short frames.
// Main thread only.
#include <chrono>

namespace bulwark::platform {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kPausedRate = 5;
    static constexpr int kUnknownRefresh = 60;
    static constexpr int kMaxRate = 1000;

    // Where the time comes from and how the pacer sleeps; tests pass a fake.
    class Waiter {
    public:
        virtual ~Waiter() = default;
        virtual Clock::time_point Now() = 0;
        virtual void SleepUntil(Clock::time_point deadline) = 0;
    };

    // displayRefresh: frames per second of the display, 0 when unknown. waiter: the real
    // clock and sleep when null; otherwise not owned, and must outlive the pacer.
    explicit FramePacer(int displayRefresh, Waiter* waiter = nullptr);

    // The frames per second a frame is paced to.
    int RateFor(int targetFrameRate, bool paused) const;
    // Sleeps until this frame's period is over. Returns the seconds since the previous
    // Wait returned (the first call: since construction).
    float Wait(int targetFrameRate, bool paused);

private:
    Waiter& waiter_;
    int refresh_;
    Clock::time_point frameStart_;
};

} // namespace bulwark::platform
