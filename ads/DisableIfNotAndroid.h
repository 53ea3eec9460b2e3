#pragma once
// Hides its object, when first enabled, unless the game runs on Android.
#include "engine/Component.h"

namespace bulwark {

class DisableIfNotAndroid : public engine::Component {
public:
    void OnEnable() override;

private:
    bool started_ = false;
};

} // namespace bulwark
