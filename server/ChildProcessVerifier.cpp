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
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace bulwark::board {

ChildProcessVerifier::ChildProcessVerifier(std::string game, std::chrono::seconds limit)
    : game_(std::move(game)), limit_(limit) {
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
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::runtime_error("cannot make a channel to the game");
    const std::vector<std::string> args = {game_, "--verify-stdin"};
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, game_.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        throw std::runtime_error("cannot start the game " + game_);
    }
    pid_ = pid;
    fd_ = fds[0];
    buffer_.clear();
}

std::string ChildProcessVerifier::Stop(bool killIt) {
    close(fd_);  // the end of its input: a child waiting for a replay ends by itself
    fd_ = -1;
    int status = 0;
    if (killIt) kill(pid_, SIGKILL);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pid_ = -1;
    if (WIFEXITED(status)) return "the game ended with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "the game was ended by signal " + std::to_string(WTERMSIG(status));
    return "the game ended";
}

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
        const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 60'000)));
        if (ready <= 0) continue;  // the time is checked above; EINTR alike
        char chunk[4096];
        const ssize_t got = read(fd_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        buffer_.append(chunk, static_cast<std::size_t>(got));
    }
}

Verdict ChildProcessVerifier::Verify(const ReplayJob& job) {
    const auto bytes = Base64Decode(job.replay);
    if (!bytes || bytes->empty()) return {false, "the replay is not base64"};
    const auto replay = dir_ / "game.bwreplay";
    {
        std::ofstream out(replay, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        if (!out) throw std::runtime_error("cannot write the replay for the game");
    }
    const std::string request = replay.string() + "\n";
    const auto ask = [&] {
        return send(fd_, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    };
    if (pid_ < 0) Start();
    if (!ask()) {
        Stop(false);  // it ended after its last replay: a new one takes this
        Start();
        if (!ask()) return {false, "the game could not be given the replay: " + Stop(true)};
    }
    std::string said;
    bool timedOut = false;
    if (!ReadLine(said, timedOut)) {
        if (timedOut) {
            Stop(true);
            return {false, "the replay took longer than " + std::to_string(limit_.count()) + " s to play"};
        }
        return {false, Stop(true)};
    }
    const std::string verified = "replay verified: score ";
    if (said.rfind(verified, 0) != 0) return {false, said.empty() ? "the game gave no verdict" : said};
    const long long score = std::atoll(said.c_str() + verified.size());
    if (score != job.score)
        return {false, "the replay reaches " + std::to_string(score) + ", not the claimed " + std::to_string(job.score)};
    return {true, ""};
}

}  // namespace bulwark::board
