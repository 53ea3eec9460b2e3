#pragma once
// The in-game achievements screen: a panel that flies in from the right with one row
// per achievement, unlocked ones bright with their date, locked ones dim with what
// earns them. The scene builds the widgets; the game service fills them through Show.
#include "engine/Math.h"
#include "engine/Object.h"
#include "services/ServiceScreen.h"

#include <string>
#include <vector>

namespace bulwark {

namespace engine {
class UIImage;
class UIText;
} // namespace engine

class AchievementsScreen : public ServiceScreen {
public:
    struct Entry {
        std::string title;
        std::string description;
        bool unlocked = false;
        std::string date;  // of the unlock
    };
    struct Row {
        engine::Ref<engine::UIImage> badge;
        engine::Ref<engine::UIText> title, detail;
    };

    // settings (from the scene)
    std::vector<Row> rows;
    engine::Color unlockedBadge{1, 0.92156863f, 0.015686275f, 1};
    engine::Color lockedBadge{0.35f, 0.38f, 0.48f, 1};
    engine::Color unlockedText{1, 1, 1, 1};
    engine::Color lockedText{0.6f, 0.64f, 0.76f, 1};

    void Show(const std::vector<Entry>& entries);
};

} // namespace bulwark
