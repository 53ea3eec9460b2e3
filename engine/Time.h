#pragma once
// Frame time, scaled and unscaled. The World advances it once per frame.
//
// Choices: the time scale is clamped to [0, kMaxTimeScale] (100); one frame counts at
// most kMaxFrameTime (0.1 s) of real time, so a stalled frame does not jump the game;
// physics takes fixed steps of kFixedStep scaled seconds, at most kMaxStepsPerFrame per
// frame. When a frame would need more steps, its scaled time is shortened to match, so
// game time and physics time never drift apart (the game slows instead).
namespace bulwark::engine {

class Time {
public:
    static constexpr float kMaxTimeScale = 100.0f;
    static constexpr float kMaxFrameTime = 0.1f;
    static constexpr float kFixedStep = 0.02f;
    static constexpr int kMaxStepsPerFrame = 200;

    float timeScale() const { return timeScale_; }
    void SetTimeScale(float s);

    float deltaTime() const { return deltaTime_; }                 // scaled, this frame
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float time() const { return static_cast<float>(time_); }       // scaled since start
    float unscaledTime() const { return static_cast<float>(unscaledTime_); }
    float timeSinceLevelLoad() const { return static_cast<float>(time_ - levelLoadTime_); }
    // Full precision, for waits that must stay exact over long sessions.
    double timeExact() const { return time_; }
    double unscaledTimeExact() const { return unscaledTime_; }
    float fixedDeltaTime() const { return kFixedStep; }
    long frameCount() const { return frameCount_; }

    // The frame rate the loop paces itself to; 0 or less means the display's refresh.
    // Read by the frame pacer of the running platform each frame.
    int targetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

    // Where the clock stands, whole: a replay starts its game from the same point, so
    // waits and physics steps fall on the same frames as they did.
    struct Clock {
        double time = 0, unscaledTime = 0;
        float accumulator = 0;  // scaled time not yet taken by a physics step
        float timeScale = 1.0f;
    };
    Clock clock() const { return {time_, unscaledTime_, accumulator_, timeScale_}; }
    void SetClock(const Clock& c);

    // Called by the World at the start of a frame; returns the physics steps to take.
    int Advance(float realSeconds);
    void MarkLevelLoad() { levelLoadTime_ = time_; }

private:
    float timeScale_ = 1.0f;
    float deltaTime_ = 0, unscaledDeltaTime_ = 0;
    double time_ = 0, unscaledTime_ = 0, levelLoadTime_ = 0;
    float accumulator_ = 0;
    long frameCount_ = 0;
    int targetFrameRate_ = 0;
};

} // namespace bulwark::engine
