#include "server/ChildProcessVerifier.h"

#include "common/Base64.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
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
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

Verdict ChildProcessVerifier::Verify(const ReplayJob& job) {
    const auto bytes = Base64Decode(job.replay);
    if (!bytes || bytes->empty()) return {false, "the replay is not base64"};
    const auto replay = dir_ / "game.bwreplay";
    const auto output = dir_ / "verify.out";
    {
        std::ofstream out(replay, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        if (!out) throw std::runtime_error("cannot write the replay for the game");
    }
    const std::vector<std::string> args = {game_, "--replay", replay.string(), "--verify"};
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, game_.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start the game " + game_);

    int status = 0;
    const auto end = std::chrono::steady_clock::now() + limit_;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return {false, "the replay took longer than " + std::to_string(limit_.count()) + " s to play"};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    const std::string said = text.str();
    const std::string verified = "replay verified: score ";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        const std::size_t at = said.find(verified);
        if (at == std::string::npos) return {false, "the game did not say which score the replay reaches"};
        const long long score = std::atoll(said.c_str() + at + verified.size());
        if (score != job.score)
            return {false, "the replay reaches " + std::to_string(score) + ", not the claimed " + std::to_string(job.score)};
        return {true, ""};
    }
    std::string line = said.substr(0, said.find('\n'));
    if (line.empty()) line = "the game ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return {false, line};
}

}  // namespace bulwark::board
