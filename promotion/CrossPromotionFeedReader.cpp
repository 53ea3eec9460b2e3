#include "promotion/CrossPromotionFeedReader.h"

#include "engine/XmlDocument.h"

namespace bulwark {

namespace {

// Positions 5 and 6: one address per child with content.
std::vector<std::string> AddressList(engine::XmlNode list) {
    std::vector<std::string> out;
    for (engine::XmlNode c = list.FirstChild(); c; c = c.NextSibling()) {
        std::string address = c.InnerXml();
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
    int position = 0;
    for (const engine::XmlNode game : doc.Select("//zorvane/game")) {
        ++position;
        engine::XmlNode child[6];
        child[0] = game.FirstChild();
        for (int i = 1; i < 6 && child[i - 1]; ++i) child[i] = child[i - 1].NextSibling();
        if (!child[5]) {
            r.ok = false;
            r.error = "game element " + std::to_string(position) + " of the feed has fewer than six child nodes";
            return r;
        }
        r.entries.emplace_back(child[0].InnerXml(), child[1].InnerXml(), child[2].InnerXml(), child[3].InnerXml(),
                               AddressList(child[4]), AddressList(child[5]));
    }
    return r;
}

} // namespace bulwark
