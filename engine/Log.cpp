#include "engine/Log.h"

#include <cstdio>

namespace bulwark::engine {

namespace {
LogCapture* g_capture = nullptr;
bool g_quiet = false;
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }
void Log::SetQuiet(bool quiet) { g_quiet = quiet; }

void Log::Write(LogLevel level, std::string_view text) {
    if (g_capture) {
        g_capture->lines_.push_back({level, std::string(text)});
        return;
    }
    if (level == LogLevel::Info && g_quiet) return;
    const char* prefix = level == LogLevel::Info ? "" : level == LogLevel::Warning ? "warning: " : "error: ";
    std::fprintf(stderr, "bulwark: %s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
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
