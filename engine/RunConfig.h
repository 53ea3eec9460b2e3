#pragma once
// How this run was started: what app/ takes from the command line, handed to the World
// as one record (World::Configure, World::config()). Components read it; nothing sets a
// global for them. A fresh World holds these defaults, as a test does.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace bulwark::engine {

struct RunConfig {
    bool developmentRun = false;  // development buttons, the rate prompt on every check
    bool signInAtStart = false;   // sign in to the game service at start, whatever was stored
    bool ads = false;             // the ad networks are installed (a windowed run always has them)
    std::string promotionFeed;    // the promotion feed's address; empty: the promotion's default
    // The shared online board's address (--board); empty: the local game service. Its
    // certificate is checked against the system's store, or boardCaFile when set.
    std::string boardUrl;
    std::string boardCaFile;
    // False in each World of a --jobs run: the run made its one player on the board before
    // the games started, and a World signs in with that stored account only (Worlds
    // starting at once would each make a player of their own).
    bool boardMakesPlayer = true;
    // The player's files (preferences.sqlite, the game service's database); empty: the
    // World keeps its memory store.
    std::filesystem::path dataDir;
    // --now: the clock starts at this moment with this UTC offset and runs with the frames.
    std::optional<std::chrono::system_clock::time_point> now;
    std::chrono::seconds nowOffset{0};
    int frameRate = 0;  // frames a second; 0: the display's refresh (headless: fixed steps)
};

} // namespace bulwark::engine
