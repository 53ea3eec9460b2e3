#pragma once
// Persistent singleton of the main menu: loads game scenes by index and shows the
// escape panel while the escape key (the phone's back key) is held outside "MainMenu".
//
// The first manager wins and survives every load; a copy that comes with a later load
// destroys its whole object in its Start, so the first manager's levels and escape
// template stay in force. The escape panel is cloned into the active scene at the world
// origin and goes with that scene; one panel exists at a time, however long the key is
// held. An index outside availableGameLevels loads nothing and logs an error naming it.
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Prefab.h"
#include "scenes/SceneObject.h"

#include <vector>

namespace bulwark {

class LevelManager : public engine::Component {
public:

    // Settings.
    std::vector<SceneObject> availableGameLevels;
    engine::Prefab escapeCanvasPrefab;

    void LoadLevel(int levelIndex);

    // The live escape panel, or none.
    engine::GameObject* escapeCanvasObject() const { return escapeCanvas.Get(); }

    void Start() override;
    void Update() override;

private:
    engine::Ref<engine::GameObject> escapeCanvas;
    bool warnedNoTemplate_ = false;
};

} // namespace bulwark
