#pragma once
// Shows the best score, the highscore (see NumberText).
#include "game/NumberText.h"

namespace bulwark {

class HighscoreText final : public NumberText {};

} // namespace bulwark
