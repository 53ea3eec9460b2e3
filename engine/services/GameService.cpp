/*
 * Queues sign-ins until Pump answers them together, and records reports, unlocks and screens only
 * while signed in.
 */
#include "engine/services/GameService.h"

#include <utility>

namespace bulwark::engine {

void RecordingGameService::SignIn(std::function<void(bool)> done) {
    ++signInRequests;
    pending_.push_back(std::move(done));
}

void RecordingGameService::ReportScore(std::int64_t score, std::string_view board, std::string_view game) {
    if (signedIn) reports.push_back({score, std::string(board), std::string(game)});
}

void RecordingGameService::UnlockAchievement(std::string_view id) {
    if (signedIn) unlocked.emplace_back(id);
}

void RecordingGameService::ShowLeaderboards(std::string_view board) {
    if (signedIn) screens.push_back("leaderboards:" + std::string(board));
}

void RecordingGameService::ShowAchievements() {
    if (signedIn) screens.emplace_back("achievements");
}

void RecordingGameService::Pump() {
    if (pending_.empty()) return;
    // Emptying the queue first lets a callback call SignIn again: that request waits for the next
    // Pump.
    auto callbacks = std::exchange(pending_, {});
    // Set before the callbacks run, so one that reports a score is not dropped.
    signedIn = signInSucceeds;
    for (auto& cb : callbacks)
        if (cb) cb(signInSucceeds);
}

} // namespace bulwark::engine
