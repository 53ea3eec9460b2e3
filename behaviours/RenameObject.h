#pragma once
// Names its object newName at start (when renameOnStart), or when told.
#include "engine/Component.h"

#include <string>
#include <string_view>

namespace bulwark {

class RenameObject : public engine::Component {
public:
    std::string newName;
    bool renameOnStart = true;

    void RenameNow(std::string_view n);
    void RenameNow() { RenameNow(newName); }

    void Start() override {
        if (renameOnStart) RenameNow();
    }
};

} // namespace bulwark
