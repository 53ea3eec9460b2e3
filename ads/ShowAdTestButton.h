#pragma once
// A development button: asks for a full-screen ad now (the pacing still decides).
#include "engine/Component.h"

namespace bulwark {

class ShowAdTestButton : public engine::Component {
public:
    void ShowAd();
};

} // namespace bulwark
