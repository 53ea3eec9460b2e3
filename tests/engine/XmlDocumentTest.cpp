// The XML reader's promise: a document that is not well-formed is refused with the
// error and where it is; a well-formed one keeps its references as written.
#include "engine/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>

using bulwark::engine::XmlDocument;

namespace {

// The field what serves each table differently: in the first it is the label printed on failure,
// in the second it is the exact text InnerXml must return.
struct Case {
    const char* what;
    std::string xml;
};

} // namespace

TEST(XmlDocument, RefusesReferencesThatAreNotWellFormed) {
    const Case cases[] = {
        {"a bare ampersand", "<a>Tom & Jerry</a>"},
        {"an ampersand at the end", "<a>Tom &</a>"},
        {"an entity only HTML defines", "<a>Tom&nbsp;Jerry</a>"},
        {"an undefined entity", "<a>&undefined;</a>"},
        {"a reference without its semicolon", "<a>&amp</a>"},
        {"an empty reference", "<a>&;</a>"},
        {"a character reference to no character", "<a>&#0;</a>"},
        {"a character reference past Unicode", "<a>&#x110000;</a>"},
        {"a character reference that is no number", "<a>&#xZZ;</a>"},
        {"a bare ampersand in an attribute", "<a b=\"x & y\"/>"},
        {"a bad reference deep inside", "<r><g><a>ok &amp; fine</a><b><c>x &nbsp;</c></b></g></r>"},
        {"a bad reference after a good sibling", "<r><a>fine</a><b>Tom & Jerry</b></r>"},
    };
    for (const Case& c : cases) {
        // A new document for each case, so an error left by one input can't satisfy the checks of
        // the next.
        XmlDocument doc;
        EXPECT_FALSE(doc.Parse(c.xml)) << c.what;
        EXPECT_NE(doc.Error().find("XML error"), std::string::npos) << c.what << ": " << doc.Error();
        EXPECT_NE(doc.Error().find("offset"), std::string::npos) << c.what << ": " << doc.Error();
        // In the last two cases the a element closes before the bad reference is reached, so an
        // empty result shows that even the sound part read earlier is dropped.
        EXPECT_TRUE(doc.Select("//a").empty()) << c.what << ": nothing is read from a refused document";
    }
}

// Comparing InnerXml with the source text catches both decoding and re-escaping: &#233; has to
// come back as those six characters, not as the letter it stands for. In the last case the
// attribute on a must not show up in the inner text.
TEST(XmlDocument, WellFormedReferencesAreKeptAsWritten) {
    const Case cases[] = {
        {"&amp; &lt; &gt; &quot; &apos;", "<r><a>&amp; &lt; &gt; &quot; &apos;</a></r>"},
        {"&#233;&#xE9;&#x1F600;", "<r><a>&#233;&#xE9;&#x1F600;</a></r>"},
        {"<![CDATA[Tom & Jerry &nbsp;]]>", "<r><a><![CDATA[Tom & Jerry &nbsp;]]></a></r>"},
        {"<!-- Tom & Jerry -->", "<r><a><!-- Tom & Jerry --></a></r>"},
        {"Tom &amp; Jerry", "<r><a k=\"x &amp; y\">Tom &amp; Jerry</a></r>"},
    };
    for (const Case& c : cases) {
        XmlDocument doc;
        ASSERT_TRUE(doc.Parse(c.xml)) << c.xml << ": " << doc.Error();
        const auto nodes = doc.Select("//a");
        // Asserted, not just expected, because nodes[0] below would be out of range on an empty
        // result.
        ASSERT_EQ(nodes.size(), 1u) << c.xml;
        EXPECT_EQ(nodes[0].InnerXml(), c.what);
    }
}
