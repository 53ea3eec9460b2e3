/*
 * Reads a text script into commands and plays them back as pointer and key input, one call of Feed
 * a frame. Load fetches the bytes and passes them to Parse, which checks names and values against
 * kArity, so that Feed can index the values unchecked. Feed keeps its place in pc_ (the command)
 * and step_ (visits to that command so far) and either ends the frame or goes straight on to the
 * next command. A failure sets failed_, which stops playback. Load or Parse must succeed before
 * the first Feed.
 */
#include "app/InputScript.h"

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/ui/UIText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bulwark::app {

using engine::Key;
using engine::Vec2;

namespace {

// The match is exact, case included, and out is untouched on false. Parse refuses unknown names
// through it, so Feed may ignore the result.
bool KeyFromName(const std::string& name, Key& out) {
    static const std::pair<const char*, Key> keys[] = {
        {"escape", Key::Escape}, {"space", Key::Space}, {"s", Key::S}, {"return", Key::Return},
        {"backspace", Key::Backspace}, {"f11", Key::F11}};
    for (auto& [n, k] : keys)
        if (name == n) {
            out = k;
            return true;
        }
    return false;
}

// What each command takes: 'n' a whole number of 1 or more (frames), 'x' a pixel
// coordinate, 'w' a word (a name or a file); the values past `min` may be left out.
struct Arity {
    const char* op;
    int min;
    // One letter per value, so the length is also the largest number of values: "wn" with a min of
    // 1 is a word, then an optional count.
    const char* kinds;
};
constexpr Arity kArity[] = {
    {"wait", 1, "n"}, {"press", 2, "xx"}, {"move", 2, "xx"}, {"release", 0, ""}, {"tap", 2, "xx"},
    {"drag", 5, "xxxxn"}, {"tap-ui", 1, "w"}, {"key", 1, "wn"}, {"wait-scene", 1, "wn"}, {"wait-object", 1, "wn"},
    {"play-until-gameover", 0, "n"}, {"screenshot", 1, "w"}, {"expect-scene", 1, "w"},
    {"expect-object", 1, "w"}, {"expect-no-object", 1, "w"}, {"expect-text", 2, "ww"}, {"quit", 0, ""}};

long Number(const std::string& s, long fallback) {
    try {
        std::size_t used = 0;
        long v = std::stol(s, &used);
        return used == s.size() ? v : fallback;
    } catch (...) {
        return fallback;
    }
}

float Float(const std::string& s) {
    try {
        return std::stof(s);
    } catch (...) {
        return 0;
    }
}

// Text from the script or its name, safe to put in a message.
std::string Shown(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Where char is signed, a byte such as 0xe9 would otherwise be negative and print as
        // ffffffe9 instead of e9.
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7f) {
            out.push_back(c);
            continue;
        }
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", b);
        out += escaped;
    }
    return out;
}

// from_chars takes no leading space or plus sign, and the test of end refuses trailing text: "10"
// passes; "+10", "10f", "0" and a number too big for long do not.
bool IsCount(const std::string& s) {
    long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size() && v >= 1;
}

// from_chars also reads "inf" and "nan", hence isfinite. Negative positions pass, down to -1e6.
bool IsCoordinate(const std::string& s) {
    float v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(v) && std::fabs(v) <= 1e6f;
}

} // namespace

bool InputScript::Load(const std::string& file, std::string& error) {
    const std::string cannot = "cannot read the input script '" + Shown(file) + "': ";
    // Without O_NONBLOCK a named pipe with no writer would hold the open for ever.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = cannot + std::strerror(errno);
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st{};
    // Asks about the file already open, so the answer cannot belong to another file put at the
    // same path meanwhile.
    if (::fstat(fd, &st) != 0) {
        error = cannot + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = cannot + (S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file");
        return false;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxBytes) {
        error = cannot + "it is larger than 1 MiB";
        return false;
    }
    // One byte more than the limit: if it gets filled, the file is too large, and the rest need
    // not be read.
    std::string text(kMaxBytes + 1, '\0');
    std::size_t used = 0;
    // read may return less than asked, so it repeats until end of file or a full buffer; a call
    // interrupted by a signal is tried again.
    while (used < text.size()) {
        const ssize_t n = ::read(fd, text.data() + used, text.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = cannot + std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    if (used > kMaxBytes) {  // it grew while being read
        error = cannot + "it is larger than 1 MiB";
        return false;
    }
    text.resize(used);
    return Parse(text, error);
}

bool InputScript::Parse(const std::string& text, std::string& error) {
    commands_.clear();
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    std::istringstream lines(text.rfind(kByteOrderMark, 0) == 0 ? text.substr(kByteOrderMark.size()) : text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Cuts at the first '#' wherever it stands, so no name or text can contain one: "tap-ui
        // a#b" taps "a".
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        Command c;
        c.line = number;
        // Blank and comment-only lines give no command, but number has already counted them, so
        // messages name the line an editor shows.
        if (!(words >> c.op)) continue;
        for (std::string w; words >> w;) c.args.push_back(w);
        const Arity* a = nullptr;
        for (const auto& k : kArity)
            if (c.op == k.op) a = &k;
        if (!a) {
            error = "script line " + std::to_string(number) + ": unknown command '" + Shown(c.op) + "'";
            return false;
        }
        const int n = static_cast<int>(c.args.size());
        const int max = static_cast<int>(std::strlen(a->kinds));
        const std::string where = "script line " + std::to_string(number) + ": '" + Shown(c.op) + "'";
        if (n < a->min || n > max) {
            error = where + " takes " + std::to_string(a->min) + (max != a->min ? " to " + std::to_string(max) : "") +
                    " values";
            return false;
        }
        for (int i = 0; i < n; ++i) {
            const char kind = a->kinds[i];
            if (kind == 'n' && !IsCount(c.args[i])) {
                error = where + " needs a whole number of 1 or more, not '" + Shown(c.args[i]) + "'";
                return false;
            }
            if (kind == 'x' && !IsCoordinate(c.args[i])) {
                error = where + " needs a pixel coordinate, not '" + Shown(c.args[i]) + "'";
                return false;
            }
        }
        // Kind 'w' lets any word through, so the key's name is checked here; without this Feed
        // would hold Escape in place of an unknown key.
        Key k;
        if (c.op == "key" && !KeyFromName(c.args[0], k)) {
            error = "script line " + std::to_string(number) + ": unknown key '" + Shown(c.args[0]) + "'";
            return false;
        }
        commands_.push_back(std::move(c));
    }
    return true;
}

// why can carry names from the script or a label's text, so it is escaped; c.op has matched an
// entry of kArity and needs no escaping.
void InputScript::Fail(const Command& c, const std::string& why) {
    failed_ = true;
    failure_ = "script line " + std::to_string(c.line) + " (" + c.op + "): " + Shown(why);
    engine::Log::Error(failure_);
}

// Each command in kArity has a branch below that returns or calls Next. One added to the table
// without a branch would keep this loop spinning for ever, since only Next moves pc_.
void InputScript::Feed(engine::World& world, engine::Input& input, const Hooks& hooks) {
    // Each pass of the loop either consumes this frame (return) or moves to the next
    // command at once (commands that need no frame of their own).
    while (pc_ < commands_.size() && !failed_) {
        const Command& c = commands_[pc_];
        const long s = step_++;
        if (c.op == "wait") {
            // "wait 3" returns at s = 0, 1 and 2 and moves on at the third, so three frames pass.
            if (s + 1 >= Number(c.args[0], 1)) Next();
            return;
        }
        if (c.op == "press" || c.op == "move") {
            input.SetPointerPosition({Float(c.args[0]), Float(c.args[1])});
            if (c.op == "press") input.PressPointer();
            Next();
            return;
        }
        if (c.op == "release") {
            input.ReleasePointer();
            Next();
            return;
        }
        if (c.op == "tap" || c.op == "tap-ui") {
            // Press and release fall on separate frames, so one frame runs with the pointer down.
            // tap-ui looks its widget up on the first only.
            if (s == 0) {
                Vec2 p{0, 0};
                if (c.op == "tap") p = {Float(c.args[0]), Float(c.args[1])};
                else if (!hooks.findWidget || !hooks.findWidget(c.args[0], p)) {
                    Fail(c, "no active widget called '" + c.args[0] + "'");
                    return;
                }
                input.SetPointerPosition(p);
                input.PressPointer();
            } else {
                input.ReleasePointer();
                Next();
            }
            return;
        }
        if (c.op == "drag") {
            // With N = 10, s = 0 presses at the start, s = 1 to 10 move (5 is halfway, 10 exactly
            // the end) and s = 11 releases: 12 frames in all.
            const long frames = std::max(1L, Number(c.args[4], 10));
            if (s == 0) {
                from_ = {Float(c.args[0]), Float(c.args[1])};
                to_ = {Float(c.args[2]), Float(c.args[3])};
                input.SetPointerPosition(from_);
                input.PressPointer();
            } else if (s <= frames) {
                input.SetPointerPosition(from_ + (to_ - from_) * (static_cast<float>(s) / frames));
            } else {
                input.ReleasePointer();
                Next();
            }
            return;
        }
        if (c.op == "key") {
            Key k = Key::Escape;
            KeyFromName(c.args[0], k);
            const long frames = c.args.size() > 1 ? std::max(1L, Number(c.args[1], 1)) : 1;
            // PressKey is repeated on each held frame and the release takes one more, so a hold of
            // 1 spans two frames.
            if (s < frames) {
                input.PressKey(k);
            } else {
                input.ReleaseKey(k);
                Next();
            }
            return;
        }
        if (c.op == "wait-scene" || c.op == "wait-object") {
            const bool there = c.op == "wait-scene" ? world.activeSceneName() == c.args[0]
                                                    : world.Find(c.args[0]) != nullptr;
            if (there) {
                Next();
                continue;
            }
            // The condition is tested before the limit: with a limit of 2 it is looked at for s =
            // 0, 1 and 2, then fails.
            const long limit = c.args.size() > 1 ? Number(c.args[1], 3600) : 3600;
            if (s >= limit) Fail(c, "still waiting after " + std::to_string(limit) + " frames");
            return;
        }
        if (c.op == "play-until-gameover") {
            const long limit = c.args.empty() ? 200000 : Number(c.args[0], 200000);
            if (!hooks.playUntilGameOver) {
                Fail(c, "no autoplayer in this build");
                return;
            }
            // Called once a frame, because each call feeds one. When the game is over, the next
            // command runs in this same frame.
            if (hooks.playUntilGameOver()) {
                Next();
                continue;
            }
            if (s >= limit) Fail(c, "the game did not end within " + std::to_string(limit) + " frames");
            return;
        }
        if (c.op == "screenshot") {
            if (!hooks.screenshot || !hooks.screenshot(c.args[0])) {
                Fail(c, "the screenshot " + c.args[0] + " was not written");
                return;
            }
            Next();
            continue;
        }
        if (c.op == "expect-scene") {
            // Fail only records the failure. Next still runs, and the loop then ends on failed_;
            // the other expect commands work the same way.
            if (world.activeSceneName() != c.args[0])
                Fail(c, "the scene is '" + world.activeSceneName() + "', not '" + c.args[0] + "'");
            Next();
            continue;
        }
        if (c.op == "expect-object" || c.op == "expect-no-object") {
            const bool there = world.Find(c.args[0]) != nullptr;
            if (there != (c.op == "expect-object"))
                Fail(c, there ? "'" + c.args[0] + "' is there" : "no active object called '" + c.args[0] + "'");
            Next();
            continue;
        }
        if (c.op == "expect-text") {
            engine::GameObject* o = world.Find(c.args[0]);
            auto* label = o ? o->GetComponent<engine::UIText>() : nullptr;
            // An object that exists but has no UIText is reported like a missing one.
            if (!label) Fail(c, "no active text called '" + c.args[0] + "'");
            else if (label->text() != c.args[1])
                Fail(c, "'" + c.args[0] + "' says '" + label->text() + "', not '" + c.args[1] + "'");
            Next();
            continue;
        }
        if (c.op == "quit") {
            world.Quit(0);
            Next();
            return;
        }
    }
}

} // namespace bulwark::app
