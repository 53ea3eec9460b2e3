#pragma once
// Diagnostic lines at four levels. Where a line goes:
// - the terminal (stderr): warnings and errors, unless SetTerminalLevel lowers the bar
//   (--verbose: info, --debug: everything);
// - the log file, once SetFile named one: every line at info and above, each with its
//   local time and level. The file is kept small: when the next line would take it past
//   kRotateBytes it becomes "<name>.1" (replacing the older one) and a new file starts, so
//   at most two files exist. Instances sharing the file judge by its real size, under a
//   lock on it, so together they keep the same bound. A file that cannot be opened or written is reported once on
//   the terminal and then left alone; the terminal keeps working.
// While a LogCapture is alive every line, debug included, goes to it instead (tests).
// Texts are written as given: the terminal adds "bulwark: " and the level's name, never
// anything inside the text.
// Any thread may log: lines are written one at a time, whole. The sink is one for the
// process (the terminal and the file are); so is a capture, which takes every thread's
// lines: read Lines() once the threads that log are done (Contains and Count may be
// called at any time).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace bulwark::engine {

enum class LogLevel { Debug, Info, Warning, Error };
const char* LogLevelName(LogLevel level);

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static constexpr std::uintmax_t kRotateBytes = 1024 * 1024;

    static void Debug(std::string_view text);
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);
    // Whether a line at `level` would go anywhere; lets a caller skip building a costly text.
    static bool Enabled(LogLevel level);
    // A line about the run rather than one game (a service, feed or file that cannot be
    // used, a setting in force), which every World of the run meets alike. Written as
    // Write writes it; while SetRunNoticesOnce is on (a run of several Worlds, --jobs),
    // each level and text only the first time.
    static void RunNotice(LogLevel level, std::string_view text);
    static void SetRunNoticesOnce(bool once);

    // The lowest level shown on the terminal; Warning until changed.
    static void SetTerminalLevel(LogLevel level);
    static LogLevel TerminalLevel();
    // Starts appending to `file` (its folder must exist); an empty path closes the file.
    // False, with one line on the terminal, when it cannot be opened.
    static bool SetFile(const std::filesystem::path& file);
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
    LogCapture* previous_ = nullptr;
};

} // namespace bulwark::engine
