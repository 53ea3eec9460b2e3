#pragma once
// Reads the promotion feed's text into entries: the elements of "//zorvane/game" in
// document order, each read from its first six child nodes strictly by position (their
// names are never looked at). Positions 1 to 4 give the inner XML of the child as
// written (untrimmed, references left escaped); 5 and 6 one address per child with
// content. A malformed document, or a game element with fewer than six child nodes,
// ends the reading with an error; the entries before it are kept.
#include "promotion/CrossPromotionXMLItem.h"

#include <string>
#include <string_view>
#include <vector>

namespace bulwark {

class CrossPromotionFeedReader {
public:
    struct Reading {
        std::vector<CrossPromotionXMLItem> entries;  // document order; those before a fault
        bool ok = true;
        std::string error;  // !ok: the reader's description (and offset), for the log
    };
    static Reading Read(std::string_view text);
};

} // namespace bulwark
