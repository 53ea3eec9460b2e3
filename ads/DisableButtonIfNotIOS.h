#pragma once
// Hides its object, when first enabled, unless the game runs on an Apple system (a
// button that only means something there).
#include "engine/Component.h"

namespace bulwark {

class DisableButtonIfNotIOS : public engine::Component {
public:
    static bool RunsOnApplePlatform();
    void OnEnable() override;

private:
    bool started_ = false;
};

} // namespace bulwark
