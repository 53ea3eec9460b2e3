/*
 * Replaces a file by way of a temporary neighbour: CreateBeside opens it, the caller fills it and
 * owns the descriptor, and Replace renames it over the target. Failures come back as text in why.
 */
#include "engine/SafeFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bulwark::engine {

std::string SafeFile::CheckTarget(const std::filesystem::path& path) {
    struct stat st{};
    // lstat looks at a link itself instead of what it points to. A missing file is fine; other
    // errors are returned as text.
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? std::string() : std::strerror(errno);
    if (S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link, not a regular file";
    if (S_ISFIFO(st.st_mode)) return "it is a named pipe, not a regular file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "it is a device, not a regular file";
    return "it is not a regular file";
}

int SafeFile::CreateBeside(const std::filesystem::path& path, std::filesystem::path& temp, std::string& why) {
    if (why = CheckTarget(path); !why.empty()) return -1;
    static std::atomic<unsigned> counter{0};
    for (int tries = 0; tries < 100; ++tries) {
        // For shot.png in process 4711 the first name is shot.png.part-4711-0; the atomic counter
        // keeps threads apart.
        temp = path;
        temp += ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;  // something stands there already: try another name
    }
    why = std::strerror(errno);
    return -1;
}

bool SafeFile::Replace(const std::filesystem::path& temp, const std::filesystem::path& path, std::string& why) {
    why = CheckTarget(path);
    // Both names are in one folder, so rename swaps the file in one step and readers find either
    // the old or the new one.
    if (why.empty() && ::rename(temp.c_str(), path.c_str()) != 0) why = std::strerror(errno);
    if (why.empty()) return true;
    ::unlink(temp.c_str());
    return false;
}

} // namespace bulwark::engine
