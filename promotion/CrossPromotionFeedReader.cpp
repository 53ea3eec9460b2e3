/*
 * Turns feed text into a Reading: the text is parsed, then each game element is checked for six
 * children before its fields are read, so an entry is appended whole or not at all. The helpers
 * cap what they take from a child. The first fault sets ok to false with a message and returns at
 * once.
 */
#include "promotion/CrossPromotionFeedReader.h"

#include "engine/XmlDocument.h"

namespace bulwark {

namespace {

using Reader = CrossPromotionFeedReader;

// At most kMaxTextBytes, never cutting a UTF-8 sequence in two.
std::string Text(engine::XmlNode node) {
    std::string text = node.InnerXml();
    if (text.size() <= Reader::kMaxTextBytes) return text;
    // A byte of the form 10xxxxxx continues a character, so the cut moves back to a first byte: if
    // a three-byte character fills bytes 255 to 257, end goes from 256 to 255 and the whole
    // character is dropped.
    std::size_t end = Reader::kMaxTextBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

std::string Address(engine::XmlNode node) {
    std::string address = node.InnerXml();
    return address.size() <= Reader::kMaxAddressBytes ? address : std::string();
}

// Positions 5 and 6: one address per child with content.
std::vector<std::string> AddressList(engine::XmlNode list) {
    std::vector<std::string> out;
    // The cap counts addresses kept, so an empty or overlong child does not use up a place.
    for (engine::XmlNode c = list.FirstChild(); c && out.size() < Reader::kMaxAddresses; c = c.NextSibling()) {
        std::string address = Address(c);
        if (!address.empty()) out.push_back(std::move(address));
    }
    return out;
}

} // namespace

CrossPromotionFeedReader::Reading CrossPromotionFeedReader::Read(std::string_view text) {
    Reading r;
    engine::XmlDocument doc;
    if (!doc.Parse(text)) {
        r.ok = false;
        r.error = doc.Error();
        return r;
    }
    r.hasFeedElement = !doc.Select("//zorvane").empty();
    int position = 0;
    for (const engine::XmlNode game : doc.Select("//zorvane/game")) {
        ++position;
        engine::XmlNode child[6];
        child[0] = game.FirstChild();
        // Stops at the first missing sibling and leaves the later nodes empty, so testing child[5]
        // alone tells whether all six exist.
        for (int i = 1; i < 6 && child[i - 1]; ++i) child[i] = child[i - 1].NextSibling();
        if (!child[5]) {
            r.ok = false;
            r.error = "game element " + std::to_string(position) + " of the feed has fewer than six child nodes";
            return r;
        }
        r.entries.emplace_back(Text(child[0]), Text(child[1]), Text(child[2]), Address(child[3]),
                               AddressList(child[4]), AddressList(child[5]));
    }
    return r;
}

} // namespace bulwark
