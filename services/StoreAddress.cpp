/*
 * Joins a store prefix to an encoded identifier. The prefix goes in as written, because encoding
 * it would spoil its own slashes and question mark; callers therefore pass the bare identifier,
 * not yet encoded.
 */
#include "services/StoreAddress.h"

#include "engine/PlatformInfo.h"
#include "engine/services/UrlOpener.h"

namespace bulwark {

std::string StoreAddress(std::string_view prefix, std::string_view identifier) {
    return std::string(prefix) + engine::PercentEncode(identifier);
}

std::string StorePageForAppIdentifier(std::string_view identifier) {
    return StoreAddress(kStorePrefixForAppIdentifier, identifier);
}

std::string OwnStorePage() { return StorePageForAppIdentifier(engine::PlatformInfo::PackageIdentifier()); }

std::string StorePageForNumericAppId(std::string_view appId) {
    return StoreAddress(kStorePrefixForNumericAppId, appId);
}

} // namespace bulwark
