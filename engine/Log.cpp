#include "engine/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include <sys/file.h>
#include <sys/stat.h>

namespace bulwark::engine {

namespace fs = std::filesystem;

namespace {

// One line at a time, from any thread: the capture, the terminal and the file behind it.
std::mutex g_mutex;
LogCapture* g_capture = nullptr;
LogLevel g_terminalLevel = LogLevel::Warning;
bool g_runNoticesOnce = false;
std::set<std::pair<LogLevel, std::string>> g_runNotices;  // written while g_runNoticesOnce

struct LogFile {
    fs::path path;
    std::FILE* file = nullptr;
} g_file;

// The file's own troubles go straight to the terminal: logging them would recurse.
void FileTrouble(const std::string& what) {
    std::fprintf(stderr, "bulwark: warning: log file %s: %s; no longer writing it\n", g_file.path.c_str(),
                 what.c_str());
}

void CloseFile() {
    if (g_file.file) std::fclose(g_file.file);
    g_file.file = nullptr;
}

bool OpenFile(const char* mode) {
    g_file.file = std::fopen(g_file.path.c_str(), mode);
    return g_file.file != nullptr;
}

// Other instances write the same file and rotate it too. The file is locked while a
// line is written; under the lock the name must still lead to the file held open (else
// another instance rotated it: follow the name), and its real size decides rotation.
// Returns the size, or -1 when the file is gone for good. A file that cannot be locked
// (a device, some network folders) is written without it.
long long LockCurrent() {
    for (int tries = 0; tries < 8 && g_file.file; ++tries) {
        const int fd = fileno(g_file.file);
        const bool locked = ::flock(fd, LOCK_EX) == 0;
        struct stat held{}, named{};
        if (::fstat(fd, &held) != 0) break;
        if (!S_ISREG(held.st_mode)) return 0;
        if (::stat(g_file.path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            return held.st_size;
        if (locked) ::flock(fd, LOCK_UN);
        CloseFile();
        if (!OpenFile("a")) break;
    }
    return -1;
}

// Called with the file locked: the rename happens under the lock, so an instance
// waiting for it finds the name leading to the new file and does not rotate again.
void Rotate() {
    fs::path older = g_file.path;
    older += ".1";
    std::error_code ec;
    fs::rename(g_file.path, older, ec);
    std::FILE* old = std::exchange(g_file.file, nullptr);
    // Unable to keep the older lines: start afresh rather than grow without bound.
    if (OpenFile(ec ? "w" : "a")) ::flock(fileno(g_file.file), LOCK_EX);
    else FileTrouble(std::strerror(errno));
    std::fclose(old);
}

void WriteFile(LogLevel level, std::string_view text) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::size_t stampLen = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    const char* name = LogLevelName(level);
    const std::uintmax_t lineBytes = stampLen + 1 + std::strlen(name) + 2 + text.size() + 1;
    const long long size = LockCurrent();
    if (size < 0) {
        FileTrouble(std::strerror(errno));
        CloseFile();
        return;
    }
    if (size > 0 && static_cast<std::uintmax_t>(size) + lineBytes > Log::kRotateBytes) {
        Rotate();
        if (!g_file.file) return;
    }
    const int written = std::fprintf(g_file.file, "%.*s %s: %.*s\n", static_cast<int>(stampLen), stamp, name,
                                     static_cast<int>(text.size()), text.data());
    if (written < 0 || std::fflush(g_file.file) != 0) {
        FileTrouble(std::strerror(errno));
        CloseFile();
        return;
    }
    ::flock(fileno(g_file.file), LOCK_UN);
}

} // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "?";
}

void Log::Debug(std::string_view text) { Write(LogLevel::Debug, text); }
void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::RunNotice(LogLevel level, std::string_view text) {
    {
        const std::lock_guard lock(g_mutex);
        if (g_runNoticesOnce && !g_runNotices.emplace(level, std::string(text)).second) return;
    }
    Write(level, text);
}

void Log::SetRunNoticesOnce(bool once) {
    const std::lock_guard lock(g_mutex);
    g_runNoticesOnce = once;
    g_runNotices.clear();
}

void Log::SetTerminalLevel(LogLevel level) {
    const std::lock_guard lock(g_mutex);
    g_terminalLevel = level;
}

LogLevel Log::TerminalLevel() {
    const std::lock_guard lock(g_mutex);
    return g_terminalLevel;
}

bool Log::Enabled(LogLevel level) {
    const std::lock_guard lock(g_mutex);
    return g_capture || level >= g_terminalLevel || (g_file.file && level >= LogLevel::Info);
}

bool Log::SetFile(const fs::path& file) {
    const std::lock_guard lock(g_mutex);
    CloseFile();
    g_file.path = file;
    if (file.empty()) return true;
    if (OpenFile("a")) return true;
    std::fprintf(stderr, "bulwark: warning: cannot open the log file %s: %s\n", file.c_str(), std::strerror(errno));
    return false;
}

void Log::Write(LogLevel level, std::string_view text) {
    const std::lock_guard lock(g_mutex);
    if (g_capture) {
        g_capture->lines_.push_back({level, std::string(text)});
        return;
    }
    if (level >= g_terminalLevel) {
        const char* prefix = level == LogLevel::Info      ? ""
                             : level == LogLevel::Debug   ? "debug: "
                             : level == LogLevel::Warning ? "warning: "
                                                          : "error: ";
        std::fprintf(stderr, "bulwark: %s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
    }
    if (g_file.file && level >= LogLevel::Info) WriteFile(level, text);
}

LogCapture::LogCapture() {
    const std::lock_guard lock(g_mutex);
    previous_ = g_capture;
    g_capture = this;
}

LogCapture::~LogCapture() {
    const std::lock_guard lock(g_mutex);
    g_capture = previous_;
}

bool LogCapture::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

int LogCapture::Count(std::string_view fragment) const {
    const std::lock_guard lock(g_mutex);
    int n = 0;
    for (const auto& line : lines_)
        if (line.text.find(fragment) != std::string::npos) ++n;
    return n;
}

} // namespace bulwark::engine
