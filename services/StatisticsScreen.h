#pragma once
// The player's statistics: a panel that flies in from the right with one row a figure
// (games played, best and average score, blocks destroyed, longest volley, highest wave
// health), read from the game service when it opens. Signed out it says that signing in
// keeps them; with a service that keeps none, that it keeps none. The scene builds the
// widgets.
#include "engine/Object.h"
#include "engine/services/GameService.h"
#include "services/ServiceScreen.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bulwark {

namespace engine {
class UIText;
}

class StatisticsScreen : public ServiceScreen {
public:
    struct Row {
        engine::Ref<engine::UIText> label, value;
    };
    static constexpr const char* kNoStatistics = "Sign in to keep your statistics.";
    static constexpr const char* kNotKept = "This game service keeps no statistics.";

    // settings (from the scene): one row a figure, in the order of Figures
    std::vector<Row> rows;
    engine::Ref<engine::UIText> note;  // shown when there are no statistics

    // The rows' labels and values for these statistics.
    static std::vector<std::pair<std::string, std::string>> Figures(const engine::GameService::Statistics& s);
    // Fills the rows from the world's game service and flies in.
    void Open();
    // Without statistics the note says `why` (kNoStatistics or kNotKept).
    void Show(const std::optional<engine::GameService::Statistics>& statistics, const char* why = kNoStatistics);
};

} // namespace bulwark
