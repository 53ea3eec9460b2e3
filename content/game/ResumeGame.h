#pragma once
// Added to a "Game" scene that resumes a saved game, after everything else: its Start,
// which runs after the field has built its grid and before the first frame of play,
// hands the scene to GameSaver::Restore.
#include "engine/Component.h"

namespace bulwark::content {

class ResumeGame : public engine::Component {
public:
    void Start() override;
};

} // namespace bulwark::content
