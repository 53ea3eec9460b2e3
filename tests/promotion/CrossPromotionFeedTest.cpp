// The feed reader on real XML: entries by position, lists, escapes, faults.
#include "promotion/CrossPromotionFeed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using bulwark::CrossPromotionFeed;
using bulwark::CrossPromotionXMLItem;
using Strings = std::vector<std::string>;

namespace {

std::string Game(const std::string& inner) { return "<game>" + inner + "</game>"; }

// Builds the smallest complete entry: six children in the order the reader expects, which are the
// Play Store identifier, the second identifier, the name, the icon, the portrait list and the
// landscape list. Six("a") gives the name "Title a" and the icon "icon-a.png", so an entry can be
// traced back to its id.
std::string Six(const std::string& id, const std::string& second = "S") {
    return "<id>" + id + "</id><s>" + second + "</s><t>Title " + id + "</t><i>icon-" + id +
           ".png</i><p><u>p1</u></p><l><u>l1</u></l>";
}

// EXPECT is used because ASSERT cannot leave a function that returns a value. A failed read is
// therefore still handed back, and callers assert the number of entries before they index into
// them.
CrossPromotionFeed::Reading ReadOk(const std::string& xml) {
    CrossPromotionFeed::Reading r = CrossPromotionFeed::Read(xml);
    EXPECT_TRUE(r.ok) << r.error;
    return r;
}

} // namespace

TEST(CrossPromotionFeedRead, ValuesComeByPositionWhateverTheNames) {
    // The line breaks and indentation between the elements matter: they must not count as
    // children, or the first value would be blank text and all the others would move along. The
    // seventh child shows that extra children do no harm.
    const std::string xml = R"(<?xml version="1.0"?>
<zorvane>
  <game>
    <a>com.example.one</a>
    <b>id1</b>
    <c>One &amp; Only</c>
    <d>https://cdn.example/one.png</d>
    <e><x>p1.png</x><x></x><x>p2.png</x></e>
    <f>bare text only</f>
    <g>ignored seventh</g>
  </game>
</zorvane>)";
    const auto r = ReadOk(xml);
    ASSERT_EQ(r.entries.size(), 1u);
    const CrossPromotionXMLItem& e = r.entries[0];
    EXPECT_EQ(e.appIdentifierForPlayStore, "com.example.one");
    EXPECT_EQ(e.appStoreID, "id1");
    EXPECT_EQ(e.gameName, "One &amp; Only") << "escapes stay escaped";
    EXPECT_EQ(e.gameIcon, "https://cdn.example/one.png");
    EXPECT_EQ(e.portraitURLs, (Strings{"p1.png", "p2.png"})) << "empty children leave no gap";
    EXPECT_TRUE(e.landscapeURLs.empty()) << "bare text in a list is no address";
}

TEST(CrossPromotionFeedRead, SwappedChildrenSwapValuesAndBlanksAreKept) {
    // The first child fills the Play Store identifier although it is named s2, and the blanks
    // around com.x survive because values are not trimmed. An empty list element gives an empty
    // list, not a fault.
    const auto r = ReadOk("<zorvane>" +
                          Game("<s2>second</s2><id> com.x </id><t>T</t><i>I</i><p/><l><u><b>bold</b></u></l>") +
                          "</zorvane>");
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries[0].appIdentifierForPlayStore, "second");
    EXPECT_EQ(r.entries[0].appStoreID, " com.x ");
    EXPECT_TRUE(r.entries[0].portraitURLs.empty());
    EXPECT_EQ(r.entries[0].landscapeURLs, (Strings{"<b>bold</b>"})) << "inner XML, markup and all";
}

TEST(CrossPromotionFeedRead, OnlyGamesUnderZorvaneCountWhereverZorvaneStands) {
    // Of the five games only "a" and "b" are direct children of a zorvane element. "nested" has
    // one as an ancestor, but its parent is <other>, so it does not count. The entries of both
    // zorvane elements go into one list in document order.
    const std::string xml = "<root>" + Game(Six("outside")) + "<zorvane>" + Game(Six("a")) + "</zorvane>" +
                            "<deep><er><zorvane>" + Game(Six("b")) + "<other>" + Game(Six("nested")) +
                            "</other></zorvane></er></deep>" + Game(Six("c-outside")) + "</root>";
    const auto r = ReadOk(xml);
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(r.entries[0].appIdentifierForPlayStore, "a");
    EXPECT_EQ(r.entries[1].appIdentifierForPlayStore, "b");
}

TEST(CrossPromotionFeedRead, CommentsAndInstructionsTakeAPlace) {
    // The comment is the first node, so every value moves one place on.
    const auto r = ReadOk("<zorvane>" + Game("<!-- note --><id>x</id><s>S</s><t>T</t><i>I</i><p><u>p</u></p>") +
                          Game("<?pi data?><id>y</id><s>S</s><t>T</t><i>I</i><p><u>p</u></p>") + "</zorvane>");
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(r.entries[0].appIdentifierForPlayStore, "") << "a comment has no inner XML";
    EXPECT_EQ(r.entries[0].appStoreID, "x");
    // With the comment in place 0, the id moves to place 1 and the icon to place 4, the portrait
    // list, where its bare text gives no address. The list that holds "p" lands in place 5, the
    // landscape list.
    EXPECT_EQ(r.entries[0].landscapeURLs, (Strings{"p"}));
    EXPECT_EQ(r.entries[1].appStoreID, "y");
}

TEST(CrossPromotionFeedRead, FaultsAreErrorsThatKeepWhatCameBefore) {
    // One faulty feed: entriesBefore is how many complete entries must survive the fault, and
    // errorPart is a piece of the message that has to appear.
    struct Case {
        const char* what;
        std::string xml;
        std::size_t entriesBefore;
        const char* errorPart;
    } cases[] = {
        {"five children", "<zorvane>" + Game(Six("a")) + Game("<a/><b/><c/><d/><e/>") + Game(Six("c")) + "</zorvane>",
         1, "game element 2 of the feed has fewer than six child nodes"},
        {"unclosed element", "<zorvane><game>", 0, "at offset"},
        {"mismatched tag", "<zorvane></zorvan>", 0, "XML error: "},
        {"empty text", "", 0, "XML error: "},
        {"not XML", "<html><body>Sign in to the network<br></body></html>", 0, "at offset"},
    };
    // In the first case game 1 is complete and game 2 has five children, so reading ends there:
    // one entry is kept and the good game 3 is never reached. The message counts games from 1. The
    // sign-in page fails as XML because its <br> is not closed before </body>.
    for (const Case& c : cases) {
        const CrossPromotionFeed::Reading r = CrossPromotionFeed::Read(c.xml);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.entries.size(), c.entriesBefore) << c.what;
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << c.what << ": " << r.error;
    }
}

// A 200,000-character name once took gigabytes on its way to the screen: every field is
// capped where the feed is read.
TEST(CrossPromotionFeedRead, HugeFieldsAreCappedAtTheReader) {
    using Reader = bulwark::CrossPromotionFeedReader;
    const std::string longName(200'000, 'n');
    // The prefix has 20 bytes and the suffix 4, so this address is 24 bytes over the cap.
    const std::string longAddress = "https://cdn.example/" + std::string(Reader::kMaxAddressBytes, 'a') + ".png";
    // The two-byte character starts on the last byte allowed and ends one byte past it, so a plain
    // cut at the cap would leave half a character. The escape \xA9 ends at the t, which is not a
    // hexadecimal digit.
    const std::string accented = std::string(Reader::kMaxTextBytes - 1, 'e') + "\xC3\xA9tude";  // é across the cap
    std::string manyShots;
    for (int i = 0; i < 1000; ++i) manyShots += "<u>p" + std::to_string(i) + ".png</u>";
    const std::string xml = "<zorvane>" +
                            Game("<id>" + longName + "</id><s>" + longName + "</s><t>" + accented + "</t><i>" +
                                 longAddress + "</i><p>" + manyShots + "</p><l><u>" + longAddress + "</u><u>ok.png</u></l>") +
                            "</zorvane>";
    const auto r = ReadOk(xml);
    ASSERT_EQ(r.entries.size(), 1u);
    const CrossPromotionXMLItem& e = r.entries[0];
    // A name of one-byte characters is cut at exactly the cap; only the accented name comes out
    // one byte shorter.
    EXPECT_EQ(e.appIdentifierForPlayStore.size(), Reader::kMaxTextBytes);
    EXPECT_EQ(e.appStoreID.size(), Reader::kMaxTextBytes);
    EXPECT_EQ(e.gameName, std::string(Reader::kMaxTextBytes - 1, 'e')) << "cut before the character, not inside it";
    EXPECT_EQ(e.gameIcon, "") << "a cut address would lead elsewhere: dropped";
    EXPECT_EQ(e.portraitURLs.size(), Reader::kMaxAddresses);
    // The cap on the list keeps the addresses that come first in the feed.
    EXPECT_EQ(e.portraitURLs.front(), "p0.png");
    // The overlong address is dropped on its own; the one after it in the same list is still
    // taken.
    EXPECT_EQ(e.landscapeURLs, (Strings{"ok.png"}));
}
