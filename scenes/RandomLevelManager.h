#pragma once
// Picks one of its scenes at random. A scene singleton: the first live manager keeps
// Instance, later copies leave it alone and are not destroyed; Instance reads as none
// once its scene is gone. With no scenes set, GetRandomScene logs an error and returns
// an empty name, which loads nothing.
#include "engine/Component.h"
#include "engine/Object.h"
#include "scenes/SceneObject.h"

#include <vector>

namespace bulwark {

class RandomLevelManager : public engine::Component {
public:

    std::vector<SceneObject> availableScenes;  // setting

    SceneObject GetRandomScene() const;
    // Loads the scene GetRandomScene picks; a button target.
    void LoadRandomScene();

    void Start() override;
};

} // namespace bulwark
