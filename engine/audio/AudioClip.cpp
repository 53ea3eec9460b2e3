/*
 * Makes audio clips and fills their samples at most once. The factories check shape and length
 * first, then either store the given samples or keep a generator for later. Sample accessors go
 * through Prepare, which runs Fill under a once flag; Fill writes the one vector matching the
 * clip's format and then publishes readiness. After that the samples stay unchanged, so reads need
 * no lock.
 */
#include "engine/audio/AudioClip.h"

#include "engine/Log.h"
#include "engine/audio/AudioDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace bulwark::engine {

// Completed only in this file, so other code cannot create one, although the constructor is public
// for make_shared to reach.
struct AudioClip::Key {};

namespace {

constexpr int kMinRate = 8000;
constexpr int kMaxRate = 192000;

// Checks the shape; on failure logs why and returns false (the caller makes an empty clip).
bool ValidShape(const std::string& name, int channels, int rate) {
    if (channels != 1 && channels != 2) {
        Log::Error("audio clip '" + name + "': " + std::to_string(channels) +
                   " channels is not supported (mono or stereo only); the clip is empty");
        return false;
    }
    if (rate < kMinRate || rate > kMaxRate) {
        Log::Error("audio clip '" + name + "': sample rate " + std::to_string(rate) +
                   " Hz is outside 8000..192000; the clip is empty");
        return false;
    }
    return true;
}

// The limit scales with the rate: at 48000 Hz it is 1800 * 48000 = 86,400,000 frames, and a clip
// of exactly that length passes.
bool WithinLength(const std::string& name, std::size_t frames, int rate) {
    const std::size_t limit = static_cast<std::size_t>(AudioClip::kMaxSeconds) * static_cast<std::size_t>(rate);
    if (frames <= limit) return true;
    Log::Error("audio clip '" + name + "': longer than " + std::to_string(AudioClip::kMaxSeconds / 60) +
               " minutes; the clip is empty");
    return false;
}

// Mono data has no remainder; stereo data of 5 samples is cut to 4. Channels must be checked
// beforehand, as zero would divide by zero.
template <class T>
void TrimToFrames(const std::string& name, int channels, std::vector<T>& data) {
    const std::size_t extra = data.size() % static_cast<std::size_t>(channels);
    if (extra == 0) return;
    Log::Error("audio clip '" + name + "': " + std::to_string(data.size()) +
               " samples is not a whole number of stereo frames; the last sample is dropped");
    data.resize(data.size() - extra);
}

// NaN becomes silence and everything is kept within [-1, 1]. Returns how many were changed.
std::size_t Sanitize(std::span<float> data) {
    std::size_t fixed = 0;
    for (float& v : data) {
        // NaN needs its own test: it compares false with both limits and would slip through the
        // range check. Infinities do fail that check and become 1 or -1.
        if (std::isnan(v)) {
            v = 0.0f;
            ++fixed;
        } else if (v > 1.0f || v < -1.0f) {
            v = std::clamp(v, -1.0f, 1.0f);
            ++fixed;
        }
    }
    return fixed;
}

// Scaling by 32767 keeps the range symmetric: 1 gives 32767, -1 gives -32767, and 0.5 gives
// 16383.5, rounded to 16384. NaN must be removed before this call.
std::int16_t ToInt16(float v) {
    return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}

} // namespace

AudioClip::AudioClip(const Key&, std::string name, int channels, int rate, std::size_t frames, Format format)
    : name_(std::move(name)), channels_(channels), rate_(rate), frames_(frames), format_(format) {}

AudioClip::~AudioClip() {
    // Passes the device's serial along with the buffer id, so the clip needs no pointer to a
    // device that may already be closed.
    if (buffer_.device != 0) detail::ReleaseDeviceBuffer(buffer_.device, buffer_.id);
}

std::shared_ptr<AudioClip> AudioClip::FromFloat(std::string name, int channels, int sampleRate,
                                                std::vector<float> interleaved) {
    // The order matters: ValidShape rejects zero channels before the division on the next line.
    if (!ValidShape(name, channels, sampleRate) ||
        !WithinLength(name, interleaved.size() / static_cast<std::size_t>(channels), sampleRate))
        return std::make_shared<AudioClip>(Key{}, std::move(name), 1, 48000, 0, Format::Float32);
    TrimToFrames(name, channels, interleaved);
    if (const std::size_t fixed = Sanitize(interleaved))
        Log::Error("audio clip '" + name + "': " + std::to_string(fixed) +
                   " samples were NaN or outside [-1, 1]; they were repaired");
    // Counted after trimming, so frames times channels equals the stored vector's size, which the
    // indexing in Sample depends on.
    const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);
    auto clip = std::make_shared<AudioClip>(Key{}, std::move(name), channels, sampleRate, frames, Format::Float32);
    clip->float_ = std::move(interleaved);
    // With no generator set, this just marks the clip ready.
    clip->Prepare();
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromInt16(std::string name, int channels, int sampleRate,
                                                std::vector<std::int16_t> interleaved) {
    if (!ValidShape(name, channels, sampleRate) ||
        !WithinLength(name, interleaved.size() / static_cast<std::size_t>(channels), sampleRate))
        return std::make_shared<AudioClip>(Key{}, std::move(name), 1, 48000, 0, Format::Int16);
    // No range repair is needed for 16-bit input; Sample and Peak handle -32768, the one value
    // that scales past -1.
    TrimToFrames(name, channels, interleaved);
    const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);
    auto clip = std::make_shared<AudioClip>(Key{}, std::move(name), channels, sampleRate, frames, Format::Int16);
    clip->int16_ = std::move(interleaved);
    clip->Prepare();
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Deferred(std::string name, int channels, int sampleRate, std::size_t frames,
                                               Format stored, Generator fill) {
    if (!ValidShape(name, channels, sampleRate) || !WithinLength(name, frames, sampleRate))
        return std::make_shared<AudioClip>(Key{}, std::move(name), 1, 48000, 0, stored);
    if (!fill) {
        Log::Error("audio clip '" + name + "': no generator given; the clip is empty");
        return std::make_shared<AudioClip>(Key{}, std::move(name), channels, sampleRate, 0, stored);
    }
    auto clip = std::make_shared<AudioClip>(Key{}, std::move(name), channels, sampleRate, frames, stored);
    // Stored without being run; the first Prepare calls it.
    clip->generator_ = std::move(fill);
    return clip;
}

// Concurrent callers block until the running fill ends. A generator must not read samples from its
// own clip, since it would re-enter this call_once.
void AudioClip::Prepare() const {
    std::call_once(once_, [this] { Fill(); });
}

// Acquire pairs with the release store at the end of Fill, so a thread that sees true also sees
// the finished samples.
bool AudioClip::ready() const { return ready_.load(std::memory_order_acquire); }

void AudioClip::Fill() const {
    if (generator_) {
        const std::size_t n = frames_ * static_cast<std::size_t>(channels_);
        std::vector<float> data(n, 0.0f);
        generator_(data);
        generator_ = nullptr;  // frees whatever the generator captured
        repaired_.store(Sanitize(data), std::memory_order_release);  // no log: maybe not the main thread
        if (format_ == Format::Float32) {
            float_ = std::move(data);
        } else {
            int16_.resize(n);
            for (std::size_t i = 0; i < n; ++i) int16_[i] = ToInt16(data[i]);
        }
    }
    // Must stay last: setting the flag earlier would announce samples still being written.
    ready_.store(true, std::memory_order_release);
}

std::span<const std::int16_t> AudioClip::int16Data() const {
    Prepare();
    return int16_;
}

std::span<const float> AudioClip::floatData() const {
    Prepare();
    return float_;
}

float AudioClip::Sample(std::size_t frame, int channel) const {
    // Checked before Prepare, so a read outside the clip does not trigger generation.
    if (frame >= frames_ || channel < 0 || channel >= channels_) return 0.0f;
    Prepare();
    // In a stereo clip, frame 3 of channel 1 is at 3 * 2 + 1 = 7.
    const std::size_t i = frame * static_cast<std::size_t>(channels_) + static_cast<std::size_t>(channel);
    return format_ == Format::Float32 ? float_[i] : std::max(-1.0f, int16_[i] / 32767.0f);
}

float AudioClip::Peak() const {
    Prepare();
    float peak = 0.0f;
    for (float v : float_) peak = std::max(peak, std::fabs(v));
    // Only one of the two vectors holds data, so one loop does nothing. Widening to int lets
    // -32768 become 32768, whose ratio just above 1 is capped below.
    for (std::int16_t v : int16_) peak = std::max(peak, std::abs(static_cast<int>(v)) / 32767.0f);
    return std::min(peak, 1.0f);
}

} // namespace bulwark::engine
