/*
 * Runs a submitted replay through the game binary and turns what the game prints into a Verdict.
 * Verify decodes the replay into a file in this object's own temporary folder, asks the game
 * through AskKept, or through AskOnce once oneShot_ is set, and compares scores. Start, ReadLine
 * and Stop look after the one kept child, whose pid_ and fd_ are set together and go back to -1
 * together. Nothing here is locked and the file names are fixed, so an object can serve one Verify
 * at a time.
 */
#include "server/ChildProcessVerifier.h"

#include "common/Base64.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace bulwark::board {

namespace {

// Waits for the child to end, killing it after `grace` (killed says so); its wait status.
int Reap(pid_t pid, std::chrono::milliseconds grace, bool* killed = nullptr) {
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + grace;
    // With WNOHANG, waitpid gives 0 while the child still runs, so the deadline is looked at about
    // every 2 ms. The wait after SIGKILL has no limit of its own; it collects the child, which
    // would otherwise stay as a zombie.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            if (killed) *killed = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return status;
}

constexpr const char* kVerified = "replay verified: score ";

std::string Ended(int status) {
    if (WIFEXITED(status)) return "the game ended with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "the game was ended by signal " + std::to_string(WTERMSIG(status));
    return "the game ended";
}

// Takes over `actions` and destroys them whether or not the spawn works, so a caller initialises
// them once and must not use them again. args[0] is used as a path, with no search in PATH. Gives
// -1 on failure.
pid_t Spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t& actions) {
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, which must stay unchanged until posix_spawn
    // returns.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

}  // namespace

ChildProcessVerifier::ChildProcessVerifier(std::string game, std::chrono::seconds limit)
    : game_(std::move(game)), limit_(limit) {
    // mkdtemp writes the chosen name over the X's in place, hence a string that can be changed and
    // is kept as dir_ afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "bulwark-verify-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for replays");
    dir_ = pattern;
}

ChildProcessVerifier::~ChildProcessVerifier() {
    if (pid_ > 0) Stop(false);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void ChildProcessVerifier::Start() {
    // A socket rather than pipes: a write to a child that has ended fails instead of
    // raising SIGPIPE in whatever process holds this verifier.
    int fds[2];
    // Close-on-exec keeps both original descriptors out of the child; the copies made by dup2 on 0
    // and 1 lose the flag and stay open. If the child inherited our end, closing fd_ would never
    // look like end of input to it.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::runtime_error("cannot make a channel to the game");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const pid_t pid = Spawn({game_, "--verify-stdin"}, actions);
    // Our copy of the child's end must go, or read() would not report the end of the stream when
    // the child dies.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        throw std::runtime_error("cannot start the game " + game_);
    }
    pid_ = pid;
    fd_ = fds[0];
    // Text left by an earlier child would otherwise be taken as the answer to the next replay.
    buffer_.clear();
    answered_ = false;
}

int ChildProcessVerifier::Stop(bool killIt) {
    close(fd_);  // the end of its input: a child waiting for a replay ends by itself
    fd_ = -1;
    if (killIt) kill(pid_, SIGKILL);
    const int status = Reap(pid_, std::chrono::seconds(2));
    pid_ = -1;
    return status;
}

// Takes one line out of buffer_ and leaves the rest for the next call. The limit covers the whole
// wait, not each read, so a child that trickles bytes gains no time. A line over kLongestLine
// without a newline also gives false with timedOut unset, and AskKept then kills the child.
bool ChildProcessVerifier::ReadLine(std::string& line, bool& timedOut) {
    constexpr std::size_t kLongestLine = 64 * 1024;  // the game's are short
    timedOut = false;
    const auto end = std::chrono::steady_clock::now() + limit_;
    for (;;) {
        if (const std::size_t at = buffer_.find('\n'); at != std::string::npos) {
            line = buffer_.substr(0, at);
            buffer_.erase(0, at + 1);
            return true;
        }
        if (buffer_.size() > kLongestLine) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            return false;
        }
        pollfd p{fd_, POLLIN, 0};
        // The wait is cut to 60 s at most so that it fits an int whatever limit_ is; with a 120 s
        // limit a silent child just takes the loop round again.
        const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 60'000)));
        if (ready <= 0) continue;  // the time is checked above; EINTR alike
        char chunk[4096];
        const ssize_t got = read(fd_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        buffer_.append(chunk, static_cast<std::size_t>(got));
    }
}

std::optional<std::string> ChildProcessVerifier::AskKept(const std::filesystem::path& replay, std::string& said) {
    const std::string request = replay.string() + "\n";
    const auto ask = [&] {
        // MSG_NOSIGNAL turns a write to an ended child into an error. A partly sent path counts as
        // failure too, since the child would wait for its newline.
        return send(fd_, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    };
    // A game from before --verify-stdin refuses the option (status 2) before any answer:
    // one that must still verify its own version's replays starts anew for each.
    const auto refused = [&](int status) { return !answered_ && WIFEXITED(status) && WEXITSTATUS(status) == 2; };
    const auto oneShot = [&] {
        // Stays set for the life of this object, so later replays skip the attempt to keep a
        // child.
        oneShot_ = true;
        std::fprintf(stderr, "bulwark-board: %s does not keep running for its replays; each starts it anew\n",
                     game_.c_str());
        return AskOnce(replay, said);
    };
    if (pid_ < 0) Start();
    // A failed send means the replay never reached the child, so it is tried once more on a new
    // one. A second failure is reported as the replay's result, which keeps a game that dies at
    // start from being restarted endlessly.
    if (!ask()) {
        // It ended after its last replay (a new one takes this), or at once.
        if (refused(Stop(false))) return oneShot();
        Start();
        if (!ask()) {
            const int status = Stop(true);
            if (refused(status)) return oneShot();
            return "the game could not be given the replay: " + Ended(status);
        }
    }
    bool timedOut = false;
    if (ReadLine(said, timedOut)) {
        // From here on an exit with status 2 counts as the game failing on a replay, no longer as
        // a refusal of the option.
        answered_ = true;
        return std::nullopt;
    }
    if (timedOut) {
        Stop(true);
        return TooSlow();
    }
    const int status = Stop(true);
    if (refused(status)) return oneShot();
    return Ended(status);
}

std::optional<std::string> ChildProcessVerifier::AskOnce(const std::filesystem::path& replay, std::string& said) {
    // A file instead of a pipe: Reap does nothing but wait, and a child with much to print would
    // block on a full pipe until the time ran out. O_TRUNC drops the previous replay's output.
    const auto output = dir_ / "verify.out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must follow the opening of 1, since it copies whatever 1 is at that moment; errors then land
    // in the same file as the answer.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const pid_t pid = Spawn({game_, "--replay", replay.string(), "--verify"}, actions);
    if (pid < 0) throw std::runtime_error("cannot start the game " + game_);
    bool killed = false;
    const int status = Reap(pid, limit_, &killed);
    if (killed) return TooSlow();
    std::ifstream in(output);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Its warnings may come first.
    const std::size_t verdict = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text.find(kVerified) : std::string::npos;
    // Without a verdict, or with a status other than 0, the first line of output becomes the
    // reason. For "low memory\nreplay verified: score 120\n" and status 0, `said` is "replay
    // verified: score 120"; with status 1 it is "low memory".
    const std::size_t from = verdict == std::string::npos ? 0 : verdict;
    said = text.substr(from, text.find('\n', from) - from);
    if (said.empty()) said = Ended(status);
    return std::nullopt;
}

std::string ChildProcessVerifier::TooSlow() const {
    return "the replay took longer than " + std::to_string(limit_.count()) + " s to play";
}

// Faults found in the replay or in the game's run of it come back as a rejecting Verdict, while
// trouble on this machine, such as a file that cannot be written or a game that cannot be started,
// throws and decides nothing about the replay.
Verdict ChildProcessVerifier::Verify(const ReplayJob& job) {
    const auto bytes = Base64Decode(job.replay);
    if (!bytes || bytes->empty()) return {false, "the replay is not base64"};
    const auto replay = dir_ / "game.bwreplay";
    {
        // The inner scope closes the file before the game is asked to read it.
        std::ofstream out(replay, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        if (!out) throw std::runtime_error("cannot write the replay for the game");
    }
    std::string said;
    if (const auto failed = oneShot_ ? AskOnce(replay, said) : AskKept(replay, said)) return {false, *failed};
    if (said.rfind(kVerified, 0) != 0) return {false, said.empty() ? "the game gave no verdict" : said};
    // atoll stops at the first character that is not a digit: "replay verified: score 1500 in 9
    // waves" gives 1500, and a claim of 1600 is then rejected with both numbers.
    const long long score = std::atoll(said.c_str() + std::strlen(kVerified));
    if (score != job.score)
        return {false, "the replay reaches " + std::to_string(score) + ", not the claimed " + std::to_string(job.score)};
    return {true, ""};
}

}  // namespace bulwark::board
