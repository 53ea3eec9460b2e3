/*
 * Builds a leaderboard screen in a test's world and wires its title and the wanted number of rows
 * to freshly created widgets, so tests can read back what a service shows.
 */
#pragma once
// A leaderboard screen with `rows` rows of plain widgets, for the game services' tests.
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "services/LeaderboardScreen.h"
#include "tests/TestWorld.h"

namespace bulwark::test {

inline LeaderboardScreen& MakeLeaderboardScreen(TestWorld& t, int rows) {
    auto& board = t.world.CreateObject("Board").AddComponent<LeaderboardScreen>();
    board.title = &t.world.CreateObject("title").AddComponent<engine::UIText>();
    for (int i = 0; i < rows; ++i) {
        LeaderboardScreen::Row row;
        auto text = [&] { return engine::Ref<engine::UIText>(t.world.CreateObject("t").AddComponent<engine::UIText>()); };
        row.background = &t.world.CreateObject("bg").AddComponent<engine::UIImage>();
        row.rank = text();
        row.name = text();
        row.score = text();
        row.date = text();
        board.rows.push_back(row);
    }
    // No frame has run yet; callers run one after this, with the widgets already wired.
    return board;
}

} // namespace bulwark::test
