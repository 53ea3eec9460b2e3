#pragma once
// Store page addresses: a prefix followed directly by the app's identifier, which is
// percent-encoded where it enters the address (an identifier from a feed cannot add a
// query or a path). The game's own page, the shared links and the promoted games'
// pages are all built here.
#include <string>
#include <string_view>

namespace bulwark {

// For an app identifier ("com.example.bulwark").
inline constexpr std::string_view kStorePrefixForAppIdentifier = "https://play.google.com/store/apps/details?id=";
// For a numeric app id ("123").
inline constexpr std::string_view kStorePrefixForNumericAppId = "https://apps.apple.com/app/id";

std::string StoreAddress(std::string_view prefix, std::string_view identifier);
std::string StorePageForAppIdentifier(std::string_view identifier);
// The running app's own page (its package identifier).
std::string OwnStorePage();
std::string StorePageForNumericAppId(std::string_view appId);

} // namespace bulwark
