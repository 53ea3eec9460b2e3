#include "services/StoreAddress.h"

#include "engine/PlatformInfo.h"

#include <gtest/gtest.h>

namespace bulwark {
namespace {

TEST(StoreAddress, PrefixIsFollowedDirectlyByTheEncodedIdentifier) {
    EXPECT_EQ(OwnStorePage(), "https://play.google.com/store/apps/details?id=com.example.bulwark");
    EXPECT_EQ(StorePageForNumericAppId("123"), "https://apps.apple.com/app/id123");
    // An identifier from outside cannot add a parameter, a path or a second address.
    EXPECT_EQ(StorePageForAppIdentifier("com.x&ref=evil/../a b#frag"),
              "https://play.google.com/store/apps/details?id=com.x%26ref%3Devil%2F..%2Fa%20b%23frag");
    EXPECT_EQ(StoreAddress("https://example.com/app/", "\xC3\xA9t\xC3\xA9"), "https://example.com/app/%C3%A9t%C3%A9");
}

} // namespace
} // namespace bulwark
