#pragma once
// Shows the running score (see NumberText).
#include "game/NumberText.h"

namespace bulwark {

class ScoreText final : public NumberText {};

} // namespace bulwark
