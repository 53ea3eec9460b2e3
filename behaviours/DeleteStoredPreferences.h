#pragma once
// At creation deletes every entry of the preference store: a scene holding it starts
// with all stored preferences back at their defaults.
#include "engine/Component.h"

namespace bulwark {

class DeleteStoredPreferences : public engine::Component {
public:
    void Awake() override;
};

} // namespace bulwark
