#pragma once
// One entry of the promotion feed, as read (CrossPromotionFeed::Read). A plain record:
// the views keep lists of them and file them with XMLItemInList.
#include <string>
#include <vector>

namespace bulwark {

struct CrossPromotionXMLItem {
    CrossPromotionXMLItem() = default;
    CrossPromotionXMLItem(std::string appIdentifierForPlayStore, std::string appStoreID, std::string gameName,
                          std::string gameIcon, std::vector<std::string> portraitURLs,
                          std::vector<std::string> landscapeURLs);

    std::string appIdentifierForPlayStore;  // builds the store link, recognises the running app
    std::string appStoreID;                 // second store's identifier
    std::string gameName;
    std::string gameIcon;                   // address of the icon
    std::vector<std::string> portraitURLs;
    std::vector<std::string> landscapeURLs;

    // The duplicate test's keys: both identifiers equal, exactly (case and blanks count).
    bool SameApp(const CrossPromotionXMLItem& other) const {
        return appIdentifierForPlayStore == other.appIdentifierForPlayStore && appStoreID == other.appStoreID;
    }
};

// True when some entry of `list` is the same app as `item`.
bool XMLItemInList(const CrossPromotionXMLItem& item, const std::vector<CrossPromotionXMLItem>& list);

// Removes the first entry of `list` that is the same app as `item`; true when one was.
bool RemoveXMLItem(const CrossPromotionXMLItem& item, std::vector<CrossPromotionXMLItem>& list);

} // namespace bulwark
