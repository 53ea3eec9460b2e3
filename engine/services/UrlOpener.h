#pragma once
// Opens a web address outside the game (the desktop's browser). Only http and https
// addresses are opened; anything else is refused with a log line and false. Open
// never waits for the browser. Main thread only.
#include <string>
#include <string_view>
#include <vector>

namespace bulwark::engine {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // True when the address was handed on.
    virtual bool Open(std::string_view url) = 0;
};

// http:// or https:// (case-insensitive scheme) followed by a host.
bool IsWebAddress(std::string_view url);

// Spawns nothing: records what would have been opened and logs it. The default of
// every World, so tests and headless runs never start a program.
class RecordingUrlOpener final : public UrlOpener {
public:
    bool Open(std::string_view url) override;
    std::vector<std::string> opened;  // accepted addresses, oldest first
};

} // namespace bulwark::engine
