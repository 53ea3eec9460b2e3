/*
 * Turns the command line into an Options value and an error text, and reads the moments that --now
 * takes. Parse works in two passes: a loop reads the arguments from left to right and checks each
 * value by itself, then a row of tests refuses options that do not go together. The first problem
 * found is the one reported: the loop stops at it, and each later test runs only while the error
 * is still empty. Options filled in before an error stay filled in, so a caller must look at the
 * error first.
 */
#include "app/Options.h"

#include "ads/SerialDate.h"
#include "content/autoplay/AutoPlayer.h"
#include "engine/RenderBackend.h"
#include "engine/services/HttpClient.h"
#include "services/OnlineGameService.h"

#include <charconv>
#include <filesystem>
#include <cstring>
#include <string_view>

namespace bulwark::app {

namespace {

// The whole text must be one number of at least min: "12" passes; "", "12x", "+12" and a value too
// big for T do not. out is written on success only, so a default in Options survives a bad value.
// T is deduced from both out and min, which must therefore have the same type.
template <class T> bool ParseNumber(std::string_view text, T& out, T min) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min) return false;
    out = value;
    return true;
}

// Reads exactly n digits from position at and checks the length itself, so a short text gives
// false. out may hold a partial number after a failure.
bool Digits(std::string_view text, std::size_t at, std::size_t n, int& out) {
    if (at + n > text.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

// More threads than this would only wait for one another.
constexpr int kMaxJobs = 256;

} // namespace

bool ParseMoment(std::string_view t, std::chrono::system_clock::time_point& utc, std::chrono::seconds& offset) {
    int y, mo, d, h, mi, s;
    // The length test must come before t[4] and the other direct indexing; 19 is the length of
    // "2026-12-24T12:00:00". Digits needs no such guard, so it may run first.
    if (!Digits(t, 0, 4, y) || t.size() < 19 || t[4] != '-' || !Digits(t, 5, 2, mo) || t[7] != '-' ||
        !Digits(t, 8, 2, d) || t[10] != 'T' || !Digits(t, 11, 2, h) || t[13] != ':' || !Digits(t, 14, 2, mi) ||
        t[16] != ':' || !Digits(t, 17, 2, s))
        return false;
    // February has its longest length here; the test below refuses the 29th in a common year. 2000
    // is a leap year, 2100 is not.
    static constexpr int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month's range is tested before kMonthDays[mo - 1] is read, and that order keeps the
    // index within the table. A leap second (:60) is refused.
    if (y < 1971 || y > 2200 || mo < 1 || mo > 12 || d < 1 || d > kMonthDays[mo - 1] || (mo == 2 && d == 29 && !leap) ||
        h > 23 || mi > 59 || s > 59)
        return false;
    const std::string_view zone = t.substr(19);
    int offsetSeconds = 0;
    if (zone != "Z") {
        int oh, om;
        // An offset has the fixed form "+01:00", six characters. Its size is tested first, so the
        // indexing after it stays in range. Text after the offset, or a missing one, makes the
        // moment invalid.
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !Digits(zone, 1, 2, oh) || zone[3] != ':' ||
            !Digits(zone, 4, 2, om) || oh > 14 || om > 59)
            return false;
        // The sign covers hours and minutes together: "-05:30" is -(5 * 3600 + 30 * 60) = -19800
        // seconds.
        offsetSeconds = (oh * 3600 + om * 60) * (zone[0] == '-' ? -1 : 1);
    }
    const std::int64_t localTicks = SerialDate::FromCivil(y, mo, d, h, mi, s);
    // UTC is local time minus the offset: 12:00:00+01:00 is 11:00:00 UTC, and 12:00:00-05:30 is
    // 17:30:00. Both results are written only from here on, so a refused text leaves the caller's
    // values alone.
    const std::int64_t utcTicks = localTicks - std::int64_t{offsetSeconds} * SerialDate::kTicksPerSecond;
    utc = SerialDate::ToTimePoint(utcTicks);
    offset = std::chrono::seconds(offsetSeconds);
    return true;
}

// The text is a literal with its limits written out, such as the 160 for --size. They do not
// follow the checks in Parse, so change both together. The caller must not free it.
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
           "  --audio-out FILE     headless: write the run's mixed sound as a WAV file (32-bit float)\n"
           "  --scene NAME         start in scene NAME (MainMenu, Game, TestCard)\n"
           "  --autoplay           let the computer play (drag and release through the real input)\n"
           "  --games N            with --autoplay: play N whole games, print a line for each, then quit\n"
           "  --jobs J             with --headless --autoplay: play J games at a time, each in a world of\n"
           "                       its own (default 1); the lines are the same, in the same order\n"
           "  --stats-out FILE     with --autoplay: write each game's figures to FILE as CSV (seed, score,\n"
           "                       turns, wave health, balls, blocks destroyed, volley lengths, game time)\n"
           "                       for scripts/balance-report.py\n"
           "  --autoplay-policy P  with --autoplay: aimed (the default: plays each direction out on a\n"
           "                       model of the field and fires where the least threat is left) or\n"
           "                       simple (straight at the block nearest the save zone)\n"
           "  --script FILE        headless: feed scripted input from FILE (commands: app/InputScript.h)\n"
           "  --window             with --script: run the script in a window instead\n"
           "  --record FILE        write the run's last game as a replay to FILE (format: common/ReplayFile.h)\n"
           "  --replay FILE        play a recorded game back (in a window, or headless with --headless)\n"
           "  --verify             with --replay: play it headless at full speed; exit 0 when it gives the\n"
           "                       recorded score, 1 (naming the frame) when it goes another way\n"
           "  --verify-stdin       verify each replay file named on standard input (one path a line),\n"
           "                       answering one line each as --verify does, in one process\n"
           "  --size WxH           window size in pixels, each side 160 to 8192 (default: the last size, or 540x960)\n"
           "  --fullscreen         start in fullscreen (F11 toggles)\n"
           "  --fps N              windowed: at most N frames per second (default: the display's refresh)\n"
           "  --mute               no sound output\n"
           "  --ads                headless: show ads too (without it headless runs, autoplay\n"
           "                       and scripts included, show none, so they measure the game)\n"
           "  --sign-in            sign in to the game service at start (scores and achievements are kept)\n"
           "  --dev                development run: enables the developer keys (space, S)\n"
           "  --now MOMENT         with --dev: the clock starts at MOMENT and runs from there, e.g.\n"
           "                       2026-12-24T12:00:00+01:00 (local time and its UTC offset, or Z)\n"
           "  --verbose            also print information lines (the log file always has them)\n"
           "  --debug              print every line, developer details included\n"
           "  --board URL          keep scores and achievements on the shared online board at URL\n"
           "                       (https; plain http only on this machine); scores wait while offline\n"
           "  --board-ca FILE      with --board: trust the board's certificate when FILE (PEM) signed it\n"
           "  --promo-feed URL     read the \"More games\" feed from URL (http, https, or a path\n"
           "                       inside the content folder such as promotion/feed.xml)\n"
           "\n"
           "Controls: drag anywhere to aim, release to fire; Escape (held) opens the menu panel;\n"
           "F11 toggles fullscreen.\n";
}

// The views arg, value and v point into argv; what is kept is copied into the strings of Options.
// Since --help is only a flag here, the rest of the line is still checked, and help can be true
// beside an error.
ParseResult Parse(int argc, char** argv) {
    ParseResult r;
    Options& o = r.options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool hasInline = false;
        // Splits "--name=value" at the first '=', so "--record=a=b" gives the value "a=b". An
        // argument that does not start with "--" is left whole.
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasInline = true;
        }
        // Gives the value after '=' or else takes the next argument and moves i past it. That
        // argument is taken as it stands, even with dashes in front: "--record --mute" records to
        // a file called "--mute".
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
        // A flag refuses "--mute=no" instead of switching on in spite of the "no".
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
        else if (arg == "--ads") ok = flag(o.ads);
        else if (arg == "--sign-in") ok = flag(o.signIn);
        else if (arg == "--verbose") ok = flag(o.verbose);
        else if (arg == "--debug") ok = flag(o.debug);
        else if (arg == "--verify") ok = flag(o.verify);
        else if (arg == "--verify-stdin") ok = flag(o.verifyStdin);
        else if (arg == "--window") ok = flag(o.scriptInWindow);
        else if (arg == "--record") {
            if ((ok = need(v))) o.record = v;
        } else if (arg == "--replay") {
            if ((ok = need(v))) o.replay = v;
        }
        else if (arg == "--frames") {
            if (!(ok = need(v))) break;
            if (!ParseNumber(v, o.frames, 1L)) r.error = "--frames needs a whole number of 1 or more, not '" + std::string(v) + "'";
        } else if (arg == "--games") {
            if (!(ok = need(v))) break;
            if (!ParseNumber(v, o.games, 1)) r.error = "--games needs a whole number of 1 or more, not '" + std::string(v) + "'";
        } else if (arg == "--jobs") {
            if (!(ok = need(v))) break;
            // ParseNumber has already stored the number when the upper limit is tested, so 300
            // stays in o.jobs, but the error is set. --fps and --size work the same way.
            if (!ParseNumber(v, o.jobs, 1) || o.jobs > kMaxJobs)
                r.error = "--jobs needs a whole number from 1 to " + std::to_string(kMaxJobs) + ", not '" + std::string(v) + "'";
        } else if (arg == "--stats-out") {
            if (!(ok = need(v))) break;
            if (v.empty()) r.error = "--stats-out needs a file name";
            o.statsOut = v;
        } else if (arg == "--autoplay-policy") {
            if (!(ok = need(v))) break;
            content::AutoPlayer::Policy policy;
            // The parsed policy is used only to check the word; Options keeps the name itself.
            if (!content::AutoPlayer::ParsePolicy(v, policy))
                r.error = "--autoplay-policy is aimed or simple, not '" + std::string(v) + "'";
            o.autoplayPolicy = v;
        } else if (arg == "--fps") {
            if (!(ok = need(v))) break;
            if (!ParseNumber(v, o.fps, 1) || o.fps > 1000)
                r.error = "--fps needs a whole number from 1 to 1000, not '" + std::string(v) + "'";
        } else if (arg == "--seed") {
            if (!(ok = need(v))) break;
            std::uint64_t s = 0;
            // For an unsigned type from_chars accepts no minus sign, so "-1" is refused instead of
            // wrapping round to a huge seed.
            if (!ParseNumber(v, s, std::uint64_t{0})) r.error = "--seed needs a whole number of 0 or more, not '" + std::string(v) + "'";
            else o.seed = s;
        } else if (arg == "--data-dir") {
            if (!(ok = need(v))) break;
            if (v.empty()) r.error = "--data-dir needs a folder";
            o.dataDir = v;
        } else if (arg == "--audio-out") {
            if (!(ok = need(v))) break;
            if (v.empty()) r.error = "--audio-out needs a file name";
            o.audioOut = v;
        } else if (arg == "--screenshot") {
            if (!(ok = need(v))) break;
            if (v.empty()) r.error = "--screenshot needs a file name";
            o.screenshot = v;
        } else if (arg == "--scene") {
            if (!(ok = need(v))) break;
            // An empty name is refused because an empty string in Options means that the option
            // was not given.
            if (v.empty()) r.error = "--scene needs a scene name (MainMenu, Game, TestCard)";
            o.scene = v;
        } else if (arg == "--now") {
            if (!(ok = need(v))) break;
            std::chrono::system_clock::time_point utc;
            if (!ParseMoment(v, utc, o.nowOffset))
                r.error = "--now needs a moment like 2026-12-24T12:00:00+01:00, not '" + std::string(v) + "'";
            else o.now = utc;
        } else if (arg == "--promo-feed") {
            if (!(ok = need(v))) break;
            // Resolved here only to find a bad address early; the text is stored as typed.
            const engine::HttpTarget target = engine::ResolveHttpAddress(v, "");
            if (target.kind == engine::HttpTarget::Kind::Invalid) r.error = "--promo-feed: " + target.error;
            o.promoFeed = v;
        } else if (arg == "--board") {
            if (!(ok = need(v))) break;
            if (const std::string why = OnlineGameService::AddressProblem(v); !why.empty()) r.error = "--board: " + why;
            o.board = v;
        } else if (arg == "--board-ca") {
            if (!(ok = need(v))) break;
            std::error_code ec;
            // With ec the test does not throw: a path that is missing or cannot be examined simply
            // counts as no file. What the file contains is not looked at.
            if (!std::filesystem::is_regular_file(std::string(v), ec))
                r.error = "--board-ca: '" + std::string(v) + "' is not a file";
            o.boardCa = v;
        } else if (arg == "--script") {
            if (!(ok = need(v))) break;
            o.script = v;
        } else if (arg == "--size") {
            if (!(ok = need(v))) break;
            // "540x960" splits at 3 into "540" and "960". A second 'x' stays in the height and
            // makes ParseNumber refuse it, and a capital 'X' is not found at all. A missing 'x' is
            // tested first, since the position is used to cut the text.
            const auto x = v.find('x');
            if (x == std::string_view::npos || !ParseNumber(v.substr(0, x), o.width, 160) ||
                !ParseNumber(v.substr(x + 1), o.height, 160) || o.width > engine::RenderBackend::kMaxSide ||
                o.height > engine::RenderBackend::kMaxSide)
                r.error = "--size needs WIDTHxHEIGHT, each 160 to " + std::to_string(engine::RenderBackend::kMaxSide) +
                          " pixels, not '" + std::string(v) + "'";
        } else {
            // Shows argv[i] rather than arg, so that a part after '=' appears in the message too.
            r.error = "unknown option '" + std::string(argv[i]) + "'";
        }
        if (!ok || !r.error.empty()) break;
    }
    // From here on options are tested against one another. This waits for the end of the loop so
    // that their order does not matter: "--now M --dev" is as good as "--dev --now M".
    if (r.error.empty() && o.now && !o.dev) r.error = "--now is for development runs: add --dev";
    // A headless run takes fixed steps as fast as it can; there is no refresh to pace.
    if (r.error.empty() && o.fps > 0 && (o.headless || !o.script.empty()))
        r.error = "--fps paces a window; a headless run takes fixed 1/60 s steps: leave out --fps";
    if (r.error.empty() && o.verifyStdin && (o.verify || !o.replay.empty()))
        r.error = "--verify-stdin reads the replays' paths from standard input: leave out --replay and --verify";
    if (r.error.empty() && o.verify && o.replay.empty()) r.error = "--verify checks a replay: add --replay FILE";
    if (r.error.empty() && !o.replay.empty() && (o.autoplay || !o.script.empty() || !o.record.empty() || !o.scene.empty()))
        r.error = "--replay plays a recorded game: leave out --autoplay, --script, --record and --scene";
    if (r.error.empty() && !o.boardCa.empty() && o.board.empty()) r.error = "--board-ca is for the board: add --board URL";
    if (r.error.empty() && !o.autoplayPolicy.empty() && !o.autoplay)
        r.error = "--autoplay-policy is for --autoplay: add --autoplay";
    if (r.error.empty() && !o.statsOut.empty() && !o.autoplay) r.error = "--stats-out is for --autoplay: add --autoplay";
    // 1 is also the default, so "--jobs 1" passes without --autoplay. The tests go from the
    // broadest need to the narrowest, and the message names the first one not met. frames is -1
    // unless given, hence the test for more than 0.
    if (r.error.empty() && o.jobs > 1) {
        if (!o.autoplay) r.error = "--jobs is for --autoplay: add --autoplay --headless";
        else if (!o.headless)
            r.error = "--jobs plays games side by side without a window, and a window shows one game: add "
                      "--headless or leave out --jobs";
        else if (!o.screenshot.empty() || !o.audioOut.empty() || !o.script.empty() || o.frames > 0)
            r.error = "--jobs plays each game in a world of its own: leave out --screenshot, --audio-out, --script "
                      "and --frames, or --jobs";
    }
    if (r.error.empty() && o.scriptInWindow && o.script.empty()) r.error = "--window is for scripts: add --script FILE";
    // A script counts as a headless run here, so --script alone is enough for --audio-out.
    if (r.error.empty() && !o.audioOut.empty()) {
        if (!o.headless && o.script.empty()) r.error = "--audio-out is for headless runs: add --headless";
        else if (o.mute) r.error = "--audio-out needs the sound: leave out --mute";
    }
    return r;
}

} // namespace bulwark::app
