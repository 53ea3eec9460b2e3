#pragma once
// The in-game leaderboard screen: a panel that flies in from the right with a row per
// entry (rank, name, score, date) as far as its rows go, the player's best highlighted,
// the player's scores not verified yet dimmed. A rank of 0 is not shown. The scene builds the
// widgets and hands them over; the game service fills them through Show. What a row
// says comes from a file anyone may have edited: each field is shown on one line
// (control characters and broken UTF-8 become spaces), at most kNameLimit or
// kDateLimit characters, and cut with "…" where it would pass its column.
#include "engine/Math.h"
#include "engine/Object.h"
#include "services/ServiceScreen.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bulwark {

namespace engine {
class UIImage;
class UIText;
} // namespace engine

class LeaderboardScreen : public ServiceScreen {
public:
    struct Entry {
        int rank = 0;
        std::string name;
        std::int64_t score = 0;
        std::string date;
        bool playersBest = false;
        bool pending = false;  // the player's, not verified yet: dimmed, its state in the date column
        bool gap = false;      // stands for the ranks left out: its name alone ("…")
    };
    static constexpr std::size_t kNameLimit = 24;  // code points
    static constexpr std::size_t kDateLimit = 10;  // YYYY-MM-DD

    // One line of at most `limit` code points, "…" in place of the rest.
    static std::string Clamp(std::string_view text, std::size_t limit);

    struct Row {
        engine::Ref<engine::UIImage> background;
        engine::Ref<engine::UIText> rank, name, score, date;
    };

    // settings (from the scene)
    engine::Ref<engine::UIText> title;
    engine::Ref<engine::UIText> emptyText;  // shown when there are no rows
    std::vector<Row> rows;
    // The player's best stands out as a solid bar with dark text: a see-through tint
    // lets the card mix into it, and light text on a mid-tone bar is hard to read.
    engine::Color rowColor{1, 1, 1, 0.06f};
    engine::Color textColor = engine::Color::FromRGB(0x9aa3c2);
    engine::Color highlightColor = engine::Color::FromRGB(0xfcae33);
    engine::Color highlightTextColor = engine::Color::FromRGB(0x181d33);
    engine::Color pendingColor{0.55f, 0.75f, 1, 0.16f};

    void Show(const std::string& boardTitle, const std::vector<Entry>& entries);
};

} // namespace bulwark
