#pragma once
// Files the game writes at a place someone else names (the command line, a script, the
// user's cache folder): screenshots, the share capture, the run's sound.
// - A target that exists and is not a regular file (a device, a named pipe, a link, a
//   folder) is refused: never written through, followed or replaced.
// - The bytes go to a new file beside the target, created exclusively without
//   following links (O_CREAT|O_EXCL|O_NOFOLLOW), so nothing planted under the temporary
//   name is touched; it is renamed over the target once complete and removed otherwise.
// Any thread.
#include <filesystem>
#include <string>

namespace bulwark::engine {

class SafeFile {
public:
    // Empty when path may be written (nothing there, or a regular file); otherwise why
    // not, e.g. "it is a device".
    static std::string CheckTarget(const std::filesystem::path& path);
    // A new temporary file beside path, open for writing: its descriptor and name, or -1
    // with why. The target is checked first.
    static int CreateBeside(const std::filesystem::path& path, std::filesystem::path& temp, std::string& why);
    // Puts the finished temporary file in the target's place, checking the target again.
    // False with why; the temporary file is gone either way.
    static bool Replace(const std::filesystem::path& temp, const std::filesystem::path& path, std::string& why);
};

} // namespace bulwark::engine
