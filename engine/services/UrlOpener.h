#pragma once
// Opens a web address outside the game (the desktop's browser). Only http and https
// addresses are opened; anything else is refused with a log line and false. Open
// never waits for the browser. OpenFolder shows one of the game's own folders in the
// file manager (a file:// address made here from an existing directory, never taken
// from outside). Main thread only.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace bulwark::engine {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // True when the address was handed on.
    virtual bool Open(std::string_view url) = 0;
    // True when the folder was handed on; false for anything that is not a directory.
    virtual bool OpenFolder(const std::filesystem::path& folder) = 0;
};

// http:// or https:// (case-insensitive scheme) followed by a host; no control
// characters. Spaces inside are allowed: the address is one argument, never a command.
bool IsWebAddress(std::string_view url);

// Percent-encodes every byte but the unreserved ones (letters, digits, - . _ ~) and
// those in `keep`.
std::string PercentEncode(std::string_view text, std::string_view keep = {});

// "file://" and the absolute, percent-encoded path of an existing directory; empty for
// anything else.
std::string FolderAddress(const std::filesystem::path& folder);

// Spawns nothing: records what would have been opened and logs it. The default of
// every World, so tests and headless runs never start a program.
class RecordingUrlOpener final : public UrlOpener {
public:
    bool Open(std::string_view url) override;
    bool OpenFolder(const std::filesystem::path& folder) override;
    std::vector<std::string> opened;                // accepted addresses, oldest first
    std::vector<std::filesystem::path> folders;     // accepted folders, oldest first
};

} // namespace bulwark::engine
