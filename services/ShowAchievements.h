#pragma once
// Opens the achievements screen, or starts a sign-in when the player is signed out.
#include "engine/Component.h"

namespace bulwark {

class ShowAchievements : public engine::Component {
public:
    void ShowAchievementsNow();
};

} // namespace bulwark
