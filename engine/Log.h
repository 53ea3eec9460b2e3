#pragma once
// Information and error lines. They go to stderr unless a capture is installed; tests
// install a LogCapture to read back what was logged. Main thread only.
#include <string>
#include <string_view>
#include <vector>

namespace bulwark::engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);
    // Silences Info lines on stderr (errors and warnings still print). Captures see all.
    static void SetQuiet(bool quiet);
};

// While alive, every line is recorded here instead of printed. Nested captures stack.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& Lines() const { return lines_; }
    bool Contains(std::string_view fragment) const;
    int Count(std::string_view fragment) const;
    void Clear() { lines_.clear(); }

private:
    friend class Log;
    std::vector<LogLine> lines_;
    LogCapture* previous_;
};

} // namespace bulwark::engine
