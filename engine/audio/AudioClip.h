#pragma once
// A piece of sound: mono or stereo, 16-bit or float samples, at a sample rate from 8 to
// 192 kHz (the game makes 48 kHz). Immutable once made and shared by shared_ptr between
// the sources that play it.
//
// Content may be deferred: a generator fills the samples on first use, or earlier from
// any thread through Prepare(); name, channels, rate, samples() and length() are known
// from the start. Everything else is main-thread only.
//
// The output device copies the samples into its own buffer on first play (only when a
// real or loopback device exists) and frees that copy when the clip or the device goes.
// Bad input (channel count, rate, more than 30 minutes, a sample count that is not a
// whole number of frames, NaN) logs an error and yields a clip that is empty or
// repaired; an empty clip plays nothing. Float samples are kept within [-1, 1]. A
// deferred generator's bad samples are repaired too; since the fill may run on another
// thread it does not log, and the device reports them when it uploads the clip.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace bulwark::engine {

class AudioClip {
public:
    enum class Format { Int16, Float32 };
    // Fills `interleaved` (frames × channels floats, zeroed) with the clip's content.
    using Generator = std::function<void(std::span<float> interleaved)>;

    static std::shared_ptr<AudioClip> FromFloat(std::string name, int channels, int sampleRate,
                                                std::vector<float> interleaved);
    static std::shared_ptr<AudioClip> FromInt16(std::string name, int channels, int sampleRate,
                                                std::vector<std::int16_t> interleaved);
    // `stored` is the format the samples are kept in once generated.
    static std::shared_ptr<AudioClip> Deferred(std::string name, int channels, int sampleRate,
                                               std::size_t frames, Format stored, Generator fill);

    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int frequency() const { return rate_; }
    Format format() const { return format_; }
    std::size_t samples() const { return frames_; }  // frames, per channel
    float length() const { return static_cast<float>(lengthExact()); }
    double lengthExact() const { return rate_ > 0 ? static_cast<double>(frames_) / rate_ : 0.0; }
    bool empty() const { return frames_ == 0; }

    // Makes deferred content now. Safe from any thread; callers wait for a running fill.
    void Prepare() const;
    bool ready() const;

    // The samples, interleaved; the span of the other format is empty. Prepares first.
    std::span<const std::int16_t> int16Data() const;
    std::span<const float> floatData() const;
    // One sample as a float in [-1, 1]; 0 outside the clip.
    float Sample(std::size_t frame, int channel = 0) const;
    // Largest absolute sample, in [0, 1].
    float Peak() const;
    // Samples a deferred generator wrote as NaN or outside [-1, 1] (now repaired).
    std::size_t repairedSamples() const { return repaired_.load(std::memory_order_acquire); }
    static constexpr int kMaxSeconds = 1800;

    // The output device's copy of the samples; only the device touches this.
    struct DeviceBuffer {
        std::uint64_t device = 0;  // serial of the device that owns `id`; 0 = none
        unsigned id = 0;
    };
    DeviceBuffer& deviceBuffer() const { return buffer_; }

    struct Key;  // restricts construction to the factories
    AudioClip(const Key&, std::string name, int channels, int rate, std::size_t frames, Format format);

private:
    void Fill() const;

    std::string name_;
    int channels_;
    int rate_;
    std::size_t frames_;
    Format format_;
    mutable std::vector<std::int16_t> int16_;
    mutable std::vector<float> float_;
    mutable Generator generator_;
    mutable std::once_flag once_;
    mutable std::atomic<bool> ready_{false};
    mutable std::atomic<std::size_t> repaired_{0};
    mutable DeviceBuffer buffer_;
};

} // namespace bulwark::engine
