#pragma once
// Reads the promotion feed's text into entries: the elements of "//zorvane/game" in
// document order, each read from its first six child nodes strictly by position (their
// names are never looked at). Positions 1 to 4 give the inner XML of the child as
// written (untrimmed, references left escaped); 5 and 6 one address per child with
// content. A malformed document, or a game element with fewer than six child nodes,
// ends the reading with an error; the entries before it are kept.
//
// Fields are capped here, so nothing after the reader sees a hostile size: the first
// four at kMaxTextBytes (cut at a character boundary), an address past
// kMaxAddressBytes is dropped (a cut one would lead elsewhere; a dropped icon leaves
// the field empty) and a list keeps its first kMaxAddresses.
#include "promotion/CrossPromotionXMLItem.h"

#include <string>
#include <string_view>
#include <vector>

namespace bulwark {

class CrossPromotionFeedReader {
public:
    static constexpr std::size_t kMaxTextBytes = 256;
    static constexpr std::size_t kMaxAddressBytes = 4096;
    static constexpr std::size_t kMaxAddresses = 16;

    struct Reading {
        std::vector<CrossPromotionXMLItem> entries;  // document order; those before a fault
        bool ok = true;
        bool hasFeedElement = false;  // a "zorvane" element stands somewhere
        std::string error;  // !ok: the reader's description (and offset), for the log
    };
    static Reading Read(std::string_view text);
};

} // namespace bulwark
