/*
 * Turns a recorded game into a compact byte string and back. Writer and Reader handle single
 * little-endian values, and WriteReplay and ReadReplay use them to walk the same layout in the
 * same order, so a change to one needs its match in the other. Frames are stored as differences
 * from the frame before, both sides starting from the same default frame. The writer clamps or
 * drops some values that don't fit the format, while the reader refuses the whole input at the
 * first bad one. A checksum over the preceding bytes closes the data.
 */
#include "common/ReplayFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace bulwark {

namespace {

constexpr char kMagic[4] = {'B', 'W', 'R', 'P'};
constexpr std::uint16_t kFlagBallBonus = 1, kFlagFinished = 2, kFlagResumed = 4;
// Frame mask bits, as the header comment lists them.
enum : std::uint8_t {
    kDt = 1, kPointer = 2, kButtons = 4, kKeys = 8, kWheel = 16, kText = 32, kScreen = 64, kStick = 128
};
// The smallest frame and checkpoint records: what a declared count must leave room for.
constexpr std::size_t kMinFrameBytes = 1, kCheckpointBytes = 4 + 1 + 4 + 4;
// In seconds, either side of the start: the writer clamps to this limit and the reader refuses a
// value past it.
constexpr double kMaxRateCheckIn = 3600;

bool Printable(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7e;
    });
}
// Shared by both directions: the writer leaves out a preference whose key fails, and the reader
// rejects the replay.
bool ValidKey(std::string_view key) {
    return !key.empty() && key.size() <= Replay::kMaxPreferenceKey && Printable(key);
}

// Appends values to out. Integers are split by shifts, so the host's byte order doesn't matter,
// and floats go through their bit patterns so that they come back exactly.
class Writer {
public:
    std::vector<std::uint8_t> out;
    void U8(std::uint8_t v) { out.push_back(v); }
    void U16(std::uint16_t v) { Le(v, 2); }
    void U32(std::uint32_t v) { Le(v, 4); }
    void U64(std::uint64_t v) { Le(v, 8); }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void F32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void Vec(engine::Vec2 v) { F32(v.x), F32(v.y); }
    void F64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        U64(bits);
    }

private:
    // Lowest byte first: 0x0102 with n = 2 appends 02, then 01.
    void Le(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
};

// A cursor over bytes it does not own, which must outlive it. A single-value read that finds too
// few bytes returns false and leaves both the cursor and the target unchanged.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> b) : bytes_(b) {}
    std::size_t left() const { return bytes_.size() - at_; }
    bool Take(void* to, std::size_t n) {
        if (left() < n) return false;
        std::memcpy(to, bytes_.data() + at_, n);
        at_ += n;
        return true;
    }
    bool U8(std::uint8_t& v) { return Take(&v, 1); }
    bool U16(std::uint16_t& v) { return Le(v, 2); }
    bool U32(std::uint32_t& v) { return Le(v, 4); }
    bool U64(std::uint64_t& v) { return Le(v, 8); }
    bool I32(std::int32_t& v) {
        std::uint32_t u;
        if (!U32(u)) return false;
        v = static_cast<std::int32_t>(u);
        return true;
    }
    bool F32(float& v) {
        std::uint32_t bits;
        if (!U32(bits)) return false;
        std::memcpy(&v, &bits, 4);
        return true;
    }
    bool F64(double& v) {
        std::uint64_t bits;
        if (!U64(bits)) return false;
        std::memcpy(&v, &bits, 8);
        return true;
    }
    // A finite pair: positions, wheel and stick never hold NaN or infinities.
    bool Vec(engine::Vec2& v) { return F32(v.x) && F32(v.y) && std::isfinite(v.x) && std::isfinite(v.y); }

private:
    template <class T> bool Le(T& v, int n) {
        if (left() < static_cast<std::size_t>(n)) return false;
        std::uint64_t x = 0;
        for (int i = 0; i < n; ++i) x |= static_cast<std::uint64_t>(bytes_[at_ + i]) << (8 * i);
        at_ += static_cast<std::size_t>(n);
        v = static_cast<T>(x);
        return true;
    }
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// Packs the three flags into values 0 to 7, which is why the reader refuses 8 and above.
std::uint8_t Buttons(const engine::Input::State& s) {
    return static_cast<std::uint8_t>((s.pointerDown ? 1 : 0) | (s.pointerHeld ? 2 : 0) | (s.pointerUp ? 4 : 0));
}

// Stops at the first zero byte, or one short of the array's size if there is none.
std::size_t TextLength(const engine::Input::State& s) { return strnlen(s.text.data(), s.text.size() - 1); }

// Returns a fresh reading with ok false, so a caller never receives a partly filled replay along
// with an error.
ReplayReading Fail(std::string why) {
    ReplayReading r;
    r.error = std::move(why);
    return r;
}

} // namespace

// The multiplication is meant to wrap modulo 2^32. Empty input gives the starting value,
// 2166136261.
std::uint32_t ReplayChecksum(std::span<const std::uint8_t> bytes) {
    std::uint32_t h = 2166136261u;
    for (std::uint8_t b : bytes) h = (h ^ b) * 16777619u;
    return h;
}

std::vector<std::uint8_t> WriteReplay(const Replay& replay) {
    Writer w;
    // Only a starting guess of about four bytes a frame; the vector grows if the frames need more.
    w.out.reserve(64 + replay.frames.size() * 4 + replay.checkpoints.size() * kCheckpointBytes);
    for (char c : kMagic) w.U8(static_cast<std::uint8_t>(c));
    // Without a start block the data must say format 1, because the reader expects the block
    // whenever the version is 2.
    w.U16(replay.start ? Replay::kFormatVersion : 1);
    w.U16(static_cast<std::uint16_t>((replay.ballBonus ? kFlagBallBonus : 0) | (replay.finished ? kFlagFinished : 0) |
                                    (replay.resumed ? kFlagResumed : 0)));
    // Cut to 64 bytes, so the length fits its single byte and passes the reader's limit.
    const std::string version = replay.gameVersion.substr(0, Replay::kMaxGameVersion);
    w.U8(static_cast<std::uint8_t>(version.size()));
    for (char c : version) w.U8(static_cast<std::uint8_t>(c));
    w.U64(replay.rulesSeed);
    w.I32(replay.finalScore);
    // The first frame's screen goes into the header and also seeds the comparison below, so frame
    // 0 never needs its own screen record.
    const engine::IVec2 screen = replay.frames.empty() ? engine::IVec2{0, 0} : replay.frames.front().screen;
    w.U16(static_cast<std::uint16_t>(std::clamp(screen.x, 0, 65535)));
    w.U16(static_cast<std::uint16_t>(std::clamp(screen.y, 0, 65535)));
    w.F64(replay.clock.time);
    w.F64(replay.clock.unscaledTime);
    w.F32(replay.clock.accumulator);
    w.F32(replay.clock.timeScale);
    if (const ReplayStart* start = replay.start ? &*replay.start : nullptr) {
        const std::optional<double> in = start->rateCheckIn;
        // A time that is not finite is written as no check at all; a finite one is clamped, so
        // 5000 becomes 3600.
        if (in && std::isfinite(*in)) w.U8(1), w.F64(std::clamp(*in, -kMaxRateCheckIn, kMaxRateCheckIn));
        else w.U8(0);
        // The preferences are filtered into a list first because their count is written ahead of
        // them. The views borrow the keys from replay.start.
        std::vector<std::pair<std::string_view, std::int32_t>> prefs;
        for (const auto& [key, value] : start->preferences)
            if (ValidKey(key) && prefs.size() < Replay::kMaxPreferences) prefs.emplace_back(key, value);
        w.U8(static_cast<std::uint8_t>(prefs.size()));
        for (const auto& [key, value] : prefs) {
            w.U8(static_cast<std::uint8_t>(key.size()));
            for (char c : key) w.U8(static_cast<std::uint8_t>(c));
            w.I32(value);
        }
    }
    const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(replay.frames.size(), Replay::kMaxFrames));
    w.U32(frames);
    // This baseline of 1/60 s and zero input must equal the one in ReadReplay, or the first frame
    // would decode differently.
    ReplayFrame last;
    last.screen = screen;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const ReplayFrame& f = replay.frames[i];
        const engine::Input::State &a = f.input, &b = last.input;
        // The mask is gathered before any field because it precedes them. A frame equal to the
        // last costs 1 byte; one where only the pointer moved costs 9, the mask and two floats.
        std::uint8_t mask = 0;
        if (f.dt != last.dt) mask |= kDt;
        if (a.pointer != b.pointer) mask |= kPointer;
        if (Buttons(a) != Buttons(b)) mask |= kButtons;
        if (a.keysDown != b.keysDown || a.keysHeld != b.keysHeld) mask |= kKeys;
        if (a.wheel != b.wheel) mask |= kWheel;
        if (a.text != b.text) mask |= kText;
        if (f.screen != last.screen) mask |= kScreen;
        if (a.stick != b.stick) mask |= kStick;
        w.U8(mask);
        if (mask & kDt) w.F32(f.dt);
        if (mask & kPointer) w.Vec(a.pointer);
        if (mask & kButtons) w.U8(Buttons(a));
        // The two key words share one bit, so a change in either writes both.
        if (mask & kKeys) w.U32(a.keysDown), w.U32(a.keysHeld);
        if (mask & kWheel) w.Vec(a.wheel);
        if (mask & kText) {
            const std::size_t n = TextLength(a);
            w.U8(static_cast<std::uint8_t>(n));
            for (std::size_t k = 0; k < n; ++k) w.U8(static_cast<std::uint8_t>(a.text[k]));
        }
        if (mask & kScreen) {
            w.U16(static_cast<std::uint16_t>(std::clamp(f.screen.x, 0, 65535)));
            w.U16(static_cast<std::uint16_t>(std::clamp(f.screen.y, 0, 65535)));
        }
        if (mask & kStick) w.Vec(a.stick);
        last = f;
    }
    // Checkpoints past the frames written are left out, and counted beforehand because the count
    // comes first. One equal to frames is kept: it stands after the last frame.
    std::uint32_t checks = 0;
    for (const auto& c : replay.checkpoints) checks += c.frame <= frames ? 1 : 0;
    w.U32(checks);
    for (const auto& c : replay.checkpoints) {
        if (c.frame > frames) continue;
        w.U32(c.frame);
        w.U8(c.state);
        w.I32(c.score);
        w.U32(c.signature);
    }
    // The checksum is computed before U32 appends it, so it doesn't cover itself.
    w.U32(ReplayChecksum(w.out));
    return std::move(w.out);
}

// Checks size, mark, version and checksum before it reads the rest, then validates each part as it
// goes. Success is set only at the very end.
ReplayReading ReadReplay(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > Replay::kMaxBytes)
        return Fail("the file is " + std::to_string(bytes.size()) + " bytes, more than a replay may be (" +
                    std::to_string(Replay::kMaxBytes) + ")");
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0) return Fail("not a replay (no BWRP mark)");
    Reader r(bytes);
    char magic[4];
    r.Take(magic, 4);
    std::uint16_t version = 0, flags = 0;
    if (!r.U16(version)) return Fail("cut short in the header");
    // Tested ahead of the checksum, so an unsupported format is reported as such and not as
    // damage.
    if (version < 1 || version > Replay::kFormatVersion)
        return Fail("replay format " + std::to_string(version) + " is not one this game reads (1 to " +
                    std::to_string(Replay::kFormatVersion) + ")");
    if (bytes.size() < 4) return Fail("cut short: no checksum");
    const std::span<const std::uint8_t> body = bytes.first(bytes.size() - 4);
    std::uint32_t stored = 0;
    Reader(bytes.last(4)).U32(stored);
    if (stored != ReplayChecksum(body)) return Fail("damaged: the checksum does not match");
    // Starts again on the bytes without the checksum, so that left() reaches exactly zero after
    // the last checkpoint. The mark and version, already checked, are just stepped over.
    r = Reader(body);
    r.Take(magic, 4);
    r.U16(version);

    ReplayReading out;
    Replay& rp = out.replay;
    std::uint8_t gameLen = 0;
    if (!r.U16(flags) || !r.U8(gameLen)) return Fail("cut short in the header");
    if (flags & ~(kFlagBallBonus | kFlagFinished | kFlagResumed)) return Fail("unknown header flags " + std::to_string(flags));
    rp.ballBonus = flags & kFlagBallBonus;
    rp.finished = flags & kFlagFinished;
    rp.resumed = flags & kFlagResumed;
    if (gameLen > Replay::kMaxGameVersion) return Fail("the game version is longer than 64 bytes");
    rp.gameVersion.resize(gameLen);
    if (!r.Take(rp.gameVersion.data(), gameLen)) return Fail("cut short in the game version");
    if (!Printable(rp.gameVersion)) return Fail("the game version holds a character that is not printable");
    std::uint16_t w = 0, h = 0;
    std::uint32_t frames = 0;
    engine::Time::Clock& clock = rp.clock;
    if (!r.U64(rp.rulesSeed) || !r.I32(rp.finalScore) || !r.U16(w) || !r.U16(h) || !r.F64(clock.time) ||
        !r.F64(clock.unscaledTime) || !r.F32(clock.accumulator) || !r.F32(clock.timeScale))
        return Fail("cut short in the header");
    // Written as a negated list of conditions because a NaN fails every comparison and so is
    // refused too.
    if (!(clock.time >= 0 && clock.time < 1e12 && clock.unscaledTime >= 0 && clock.unscaledTime < 1e12 &&
          clock.accumulator >= 0 && clock.accumulator <= engine::Time::kFixedStep && clock.timeScale >= 0 &&
          clock.timeScale <= engine::Time::kMaxTimeScale))
        return Fail("the clock at the start is out of its range");
    if (version >= 2) {
        ReplayStart& start = rp.start.emplace();
        std::uint8_t due = 0, count = 0;
        if (!r.U8(due)) return Fail("cut short in the start");
        if (due > 1) return Fail("the rate check at the start is neither to come nor made");
        if (due) {
            double in = 0;
            if (!r.F64(in)) return Fail("cut short in the start");
            if (!(in >= -kMaxRateCheckIn && in <= kMaxRateCheckIn)) return Fail("the rate check's time is out of its range");
            start.rateCheckIn = in;
        }
        if (!r.U8(count)) return Fail("cut short in the start");
        if (count > Replay::kMaxPreferences)
            return Fail(std::to_string(count) + " preferences, more than a replay may hold (" +
                        std::to_string(Replay::kMaxPreferences) + ")");
        for (std::uint8_t i = 0; i < count; ++i) {
            std::uint8_t len = 0;
            std::string key;
            std::int32_t value = 0;
            if (!r.U8(len)) return Fail("cut short in the preferences");
            // The length comes from one byte, so at most 255 bytes are allocated before ValidKey
            // applies the limit of 64.
            key.resize(len);
            if (!r.Take(key.data(), len) || !r.I32(value)) return Fail("cut short in the preferences");
            if (!ValidKey(key)) return Fail("preference " + std::to_string(i) + " has no key of 1 to 64 printable bytes");
            // emplace leaves an existing entry alone and reports false, which is how a repeated
            // key is found.
            if (!start.preferences.emplace(std::move(key), value).second)
                return Fail("preference " + std::to_string(i) + " repeats a key");
        }
    }
    if (!r.U32(frames)) return Fail("cut short in the header");
    if (frames > Replay::kMaxFrames)
        return Fail(std::to_string(frames) + " frames, more than a replay may hold (" +
                    std::to_string(Replay::kMaxFrames) + ")");
    // Each frame takes at least its mask byte, so a count above the bytes left cannot be true.
    // This must come before the reserve, which would otherwise allocate for a false count.
    if (frames * kMinFrameBytes > r.left()) return Fail("cut short: fewer bytes than the frames it declares");
    rp.frames.reserve(frames);
    ReplayFrame last;
    last.screen = {w, h};
    for (std::uint32_t i = 0; i < frames; ++i) {
        // Starts as a copy of the frame before, so a field whose mask bit is clear keeps its
        // value. That includes button presses and typed text, which last until a later record
        // changes them.
        ReplayFrame f = last;
        engine::Input::State& s = f.input;
        const std::string at = " in frame " + std::to_string(i);
        std::uint8_t mask = 0;
        if (!r.U8(mask)) return Fail("cut short" + at);
        // Once ok is false the later fields are skipped. Their order must stay that of
        // WriteReplay, since nothing in the bytes marks where a field begins.
        bool ok = true;
        if (mask & kDt) ok = r.F32(f.dt) && std::isfinite(f.dt) && f.dt >= 0 && f.dt <= 1;
        if (ok && (mask & kPointer)) ok = r.Vec(s.pointer);
        if (ok && (mask & kButtons)) {
            std::uint8_t b = 0;
            ok = r.U8(b) && b < 8;
            s.pointerDown = b & 1, s.pointerHeld = b & 2, s.pointerUp = b & 4;
        }
        if (ok && (mask & kKeys)) {
            // One bit for each key below Key::Count; a set bit at or above that is refused.
            constexpr std::uint32_t known = (1u << static_cast<int>(engine::Key::Count)) - 1;
            ok = r.U32(s.keysDown) && r.U32(s.keysHeld) && !(s.keysDown & ~known) && !(s.keysHeld & ~known);
        }
        if (ok && (mask & kWheel)) ok = r.Vec(s.wheel);
        if (ok && (mask & kText)) {
            std::uint8_t n = 0;
            ok = r.U8(n) && n < s.text.size();
            // Clears the inherited text first, so a shorter one leaves no tail and a length of 0
            // empties it.
            s.text.fill('\0');
            // A zero byte inside the text would make its length ambiguous, so strnlen must reach
            // the full n.
            if (ok) ok = r.Take(s.text.data(), n) && strnlen(s.text.data(), n) == n;
        }
        if (ok && (mask & kScreen)) {
            std::uint16_t sw = 0, sh = 0;
            ok = r.U16(sw) && r.U16(sh);
            f.screen = {sw, sh};
        }
        if (ok && (mask & kStick)) ok = r.Vec(s.stick) && std::abs(s.stick.x) <= 1 && std::abs(s.stick.y) <= 1;
        if (!ok) return Fail("a value out of its range or cut short" + at);
        rp.frames.push_back(f);
        last = f;
    }
    std::uint32_t checks = 0;
    if (!r.U32(checks)) return Fail("cut short before the checkpoints");
    // The match must be exact: at 13 bytes each, 3 checkpoints need 39 bytes left, and 40 is
    // refused as well as 38.
    if (checks > frames + 1 || checks * kCheckpointBytes != r.left())
        return Fail("the checkpoints do not fill the rest of the file");
    rp.checkpoints.reserve(checks);
    for (std::uint32_t i = 0; i < checks; ++i) {
        ReplayCheckpoint c;
        // The results can go unchecked because the exact size was established above.
        r.U32(c.frame), r.U8(c.state), r.I32(c.score), r.U32(c.signature);
        // Several checkpoints may share a frame; only a step backwards is refused.
        if (c.frame > frames || (!rp.checkpoints.empty() && c.frame < rp.checkpoints.back().frame))
            return Fail("checkpoint " + std::to_string(i) + " is out of frame order");
        rp.checkpoints.push_back(c);
    }
    out.ok = true;
    return out;
}

} // namespace bulwark
