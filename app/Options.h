#pragma once
// The command line. Parse() never exits; main() decides what a result means.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bulwark::app {

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    bool dev = false;
    bool autoplay = false;
    bool fullscreen = false;
    bool mute = false;
    bool ads = false;              // headless runs show ads only when asked
    bool signIn = false;           // sign in to the game service at start
    bool verbose = false;          // the terminal also shows information lines
    bool debug = false;            // the terminal shows every line
    long frames = -1;              // -1: until quit
    int games = -1;                // autoplay: games to play, -1 endless
    int jobs = 1;                  // headless autoplay: games played side by side
    std::string statsOut;          // autoplay: one CSV row of balance figures per game
    std::string autoplayPolicy;    // autoplay: how it aims ("aimed", "simple"); empty: the default
    std::optional<std::uint64_t> seed;
    std::string dataDir;
    std::string screenshot;
    std::string audioOut;          // headless: the run's mixed sound as a float WAV file
    std::string scene;
    std::string script;            // scripted input for headless runs
    bool scriptInWindow = false;   // --window: a script drives a real window (tests under Xvfb)
    std::string record;            // the run's last game as a replay file
    std::string replay;            // play this replay instead of a game
    bool verify = false;           // with replay: headless at full speed, exit 0 when it reproduces
    bool verifyStdin = false;      // verify each replay whose path comes on standard input
    std::string promoFeed;         // the promotion feed's address for this run; empty: the default
    std::string board;             // the shared online board's address; empty: the local service
    std::string boardCa;           // certificate authorities the board's certificate may come from
    int width = 0, height = 0;     // 0: remembered or default
    // --now (development runs): the clock stands at this moment with this UTC offset.
    std::optional<std::chrono::system_clock::time_point> now;
    std::chrono::seconds nowOffset{0};
    int fps = 0;                   // windowed frame rate; 0: the display's refresh
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the line was fine
};

ParseResult Parse(int argc, char** argv);
// "2026-12-24T12:00:00+01:00" (or "Z" for UTC): false on anything else.
bool ParseMoment(std::string_view text, std::chrono::system_clock::time_point& utc, std::chrono::seconds& offset);
const char* Usage();

} // namespace bulwark::app
