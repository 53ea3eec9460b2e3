// A board as a small HTML page: the top 100 of all time or of one day, with a player's
// place when the link names one. Plain HTML and inline CSS, readable without script on
// a phone and a desktop; every name is escaped, so a name is only ever text.
#pragma once

#include "server/BoardStore.h"

#include <optional>
#include <string>
#include <vector>

namespace bulwark::board {

struct BoardPage {
    std::string board;
    std::string day;  // empty: all time
    std::string today;
    std::vector<BoardEntry> entries;
    std::string player;  // the player the link names, if any
    std::string playerName;
    std::optional<Standing> standing;

    std::string Render() const;
};

std::string HtmlEscape(std::string_view text);

}  // namespace bulwark::board
