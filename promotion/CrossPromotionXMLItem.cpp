/*
 * Builds a feed entry and provides the two list helpers with which the creators look up and remove
 * entries. Both match through SameApp, so a routine can pass its own copy of an entry.
 */
#include "promotion/CrossPromotionXMLItem.h"

#include <algorithm>

namespace bulwark {

// Inside the parentheses a name means the parameter, outside them the member. The arguments arrive
// by value and are moved on, so temporaries are not copied.
CrossPromotionXMLItem::CrossPromotionXMLItem(std::string appIdentifierForPlayStore, std::string appStoreID,
                                             std::string gameName, std::string gameIcon,
                                             std::vector<std::string> portraitURLs,
                                             std::vector<std::string> landscapeURLs)
    : appIdentifierForPlayStore(std::move(appIdentifierForPlayStore)), appStoreID(std::move(appStoreID)),
      gameName(std::move(gameName)), gameIcon(std::move(gameIcon)), portraitURLs(std::move(portraitURLs)),
      landscapeURLs(std::move(landscapeURLs)) {}

bool XMLItemInList(const CrossPromotionXMLItem& item, const std::vector<CrossPromotionXMLItem>& list) {
    return std::any_of(list.begin(), list.end(), [&](const CrossPromotionXMLItem& e) { return e.SameApp(item); });
}

// Erases the first match only, which is enough in a list that holds each app once. The others keep
// their order; without a match the list is unchanged.
bool RemoveXMLItem(const CrossPromotionXMLItem& item, std::vector<CrossPromotionXMLItem>& list) {
    auto it = std::find_if(list.begin(), list.end(), [&](const CrossPromotionXMLItem& e) { return e.SameApp(item); });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

} // namespace bulwark
