#include "app/Options.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace bulwark::app {

namespace {

template <class T> bool ParseNumber(std::string_view text, T& out, T min) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min) return false;
    out = value;
    return true;
}

} // namespace

const char* Usage() {
    return "Usage: bulwark [options]\n"
           "\n"
           "Defend the fortress: drag to aim, release to fire a volley.\n"
           "\n"
           "Options:\n"
           "  --help               show this help and exit\n"
           "  --version            print the version and exit\n"
           "  --headless           run without a window (software rendering, no sound card)\n"
           "  --frames N           stop after N frames\n"
           "  --seed S             seed the random generator (same seed, same game)\n"
           "  --data-dir DIR       keep preferences and logs in DIR instead of the user's data folder\n"
           "  --screenshot FILE    write the last frame as a PNG file when the run ends\n"
           "  --scene NAME         start in scene NAME (MainMenu, Game, TestCard)\n"
           "  --autoplay           let the computer play (drag and release through the real input)\n"
           "  --games N            with --autoplay: play N whole games, print a line for each, then quit\n"
           "  --script FILE        headless: feed scripted input from FILE (commands: app/InputScript.h)\n"
           "  --size WxH           window size in pixels (default: the last size, or 540x960)\n"
           "  --fullscreen         start in fullscreen (F11 toggles)\n"
           "  --mute               no sound output\n"
           "  --dev                development run: enables the developer keys (space, S)\n"
           "\n"
           "Controls: drag anywhere to aim, release to fire; Escape (held) opens the menu panel;\n"
           "F11 toggles fullscreen.\n";
}

ParseResult Parse(int argc, char** argv) {
    ParseResult r;
    Options& o = r.options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool hasInline = false;
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasInline = true;
        }
        auto need = [&](std::string_view& out) {
            if (hasInline) {
                out = value;
                return true;
            }
            if (i + 1 >= argc) {
                r.error = "option " + std::string(arg) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        auto flag = [&](bool& target) {
            if (hasInline) {
                r.error = "option " + std::string(arg) + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        std::string_view v;
        bool ok = true;
        if (arg == "--help" || arg == "-h") ok = flag(o.help);
        else if (arg == "--version") ok = flag(o.version);
        else if (arg == "--headless") ok = flag(o.headless);
        else if (arg == "--dev") ok = flag(o.dev);
        else if (arg == "--autoplay") ok = flag(o.autoplay);
        else if (arg == "--fullscreen") ok = flag(o.fullscreen);
        else if (arg == "--mute") ok = flag(o.mute);
        else if (arg == "--frames") {
            if (!(ok = need(v))) break;
            if (!ParseNumber(v, o.frames, 1L)) r.error = "--frames needs a whole number of 1 or more, not '" + std::string(v) + "'";
        } else if (arg == "--games") {
            if (!(ok = need(v))) break;
            if (!ParseNumber(v, o.games, 1)) r.error = "--games needs a whole number of 1 or more, not '" + std::string(v) + "'";
        } else if (arg == "--seed") {
            if (!(ok = need(v))) break;
            std::uint64_t s = 0;
            if (!ParseNumber(v, s, std::uint64_t{0})) r.error = "--seed needs a whole number of 0 or more, not '" + std::string(v) + "'";
            else o.seed = s;
        } else if (arg == "--data-dir") {
            if (!(ok = need(v))) break;
            if (v.empty()) r.error = "--data-dir needs a folder";
            o.dataDir = v;
        } else if (arg == "--screenshot") {
            if (!(ok = need(v))) break;
            if (v.empty()) r.error = "--screenshot needs a file name";
            o.screenshot = v;
        } else if (arg == "--scene") {
            if (!(ok = need(v))) break;
            o.scene = v;
        } else if (arg == "--script") {
            if (!(ok = need(v))) break;
            o.script = v;
        } else if (arg == "--size") {
            if (!(ok = need(v))) break;
            const auto x = v.find('x');
            if (x == std::string_view::npos || !ParseNumber(v.substr(0, x), o.width, 160) ||
                !ParseNumber(v.substr(x + 1), o.height, 160) || o.width > 16384 || o.height > 16384)
                r.error = "--size needs WIDTHxHEIGHT, each 160 to 16384 pixels, not '" + std::string(v) + "'";
        } else {
            r.error = "unknown option '" + std::string(argv[i]) + "'";
        }
        if (!ok || !r.error.empty()) break;
    }
    return r;
}

} // namespace bulwark::app
