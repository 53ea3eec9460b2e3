#pragma once
// Button targets that change scene or quit, at once or after a short wait in scaled
// time (so nothing happens while the game is frozen). A pending wait ends with this
// object: a scene change in the meantime drops it. Unknown scene names load nothing;
// the World logs an error naming them. Quitting asks the World to end with status 0;
// the application closes the window and the stores.
#include "engine/Component.h"

#include <string>

namespace bulwark {

class LoadLevel : public engine::Component {
public:
    static constexpr float kLoadDelay = 1.0f;  // scaled seconds
    static constexpr float kExitDelay = 0.5f;  // scaled seconds

    void LoadLevelNow(const std::string& levelName);
    void WaitAndLoadLevel(const std::string& levelName);
    void ExitAppNow();
    void WaitAndExitApp();

private:
    engine::Routine WaitAndLoadNow(std::string levelName);
    engine::Routine WaitAndExitNow();
};

} // namespace bulwark
