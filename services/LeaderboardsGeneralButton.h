#pragma once
// Opens one leaderboard (leaderboardID) or all of them (empty), or starts a sign-in
// when the player is signed out; the board is not opened after that sign-in. Hooks
// itself to the press of the button on its own object at its first enable.
#include "engine/Component.h"

#include <string>

namespace bulwark {

class LeaderboardsGeneralButton : public engine::Component {
public:
    std::string leaderboardID;

    void ShowAllLeaderboards();

    void OnEnable() override;

private:
    bool attached_ = false;
};

} // namespace bulwark
