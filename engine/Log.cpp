#include "engine/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

namespace bulwark::engine {

namespace fs = std::filesystem;

namespace {

LogCapture* g_capture = nullptr;
LogLevel g_terminalLevel = LogLevel::Warning;

struct LogFile {
    fs::path path;
    std::FILE* file = nullptr;
    std::uintmax_t size = 0;
} g_file;

// The file's own troubles go straight to the terminal: logging them would recurse.
void FileTrouble(const std::string& what) {
    std::fprintf(stderr, "bulwark: warning: log file %s: %s; no longer writing it\n", g_file.path.c_str(),
                 what.c_str());
}

void CloseFile() {
    if (g_file.file) std::fclose(g_file.file);
    g_file.file = nullptr;
    g_file.size = 0;
}

bool OpenFile(const char* mode) {
    g_file.file = std::fopen(g_file.path.c_str(), mode);
    if (!g_file.file) return false;
    std::error_code ec;
    const auto size = fs::file_size(g_file.path, ec);
    g_file.size = ec ? 0 : size;
    return true;
}

void Rotate() {
    CloseFile();
    fs::path older = g_file.path;
    older += ".1";
    std::error_code ec;
    fs::rename(g_file.path, older, ec);
    // Unable to keep the older lines: start afresh rather than grow without bound.
    if (!OpenFile(ec ? "w" : "a")) FileTrouble(std::strerror(errno));
}

void WriteFile(LogLevel level, std::string_view text) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::size_t stampLen = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    const char* name = LogLevelName(level);
    const std::uintmax_t lineBytes = stampLen + 1 + std::strlen(name) + 2 + text.size() + 1;
    if (g_file.size > 0 && g_file.size + lineBytes > Log::kRotateBytes) {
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
    g_file.size += static_cast<std::uintmax_t>(written);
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

void Log::SetTerminalLevel(LogLevel level) { g_terminalLevel = level; }
LogLevel Log::TerminalLevel() { return g_terminalLevel; }

bool Log::Enabled(LogLevel level) {
    return g_capture || level >= g_terminalLevel || (g_file.file && level >= LogLevel::Info);
}

bool Log::SetFile(const fs::path& file) {
    CloseFile();
    g_file.path = file;
    if (file.empty()) return true;
    if (OpenFile("a")) return true;
    std::fprintf(stderr, "bulwark: warning: cannot open the log file %s: %s\n", file.c_str(), std::strerror(errno));
    return false;
}

void Log::Write(LogLevel level, std::string_view text) {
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

LogCapture::LogCapture() : previous_(g_capture) { g_capture = this; }
LogCapture::~LogCapture() { g_capture = previous_; }

bool LogCapture::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

int LogCapture::Count(std::string_view fragment) const {
    int n = 0;
    for (const auto& line : lines_)
        if (line.text.find(fragment) != std::string::npos) ++n;
    return n;
}

} // namespace bulwark::engine
