#pragma once
// A read-only XML document with path queries and navigation by child and sibling.
//
// Parsing keeps comments and processing instructions as nodes (they take a place
// among their siblings), drops text that is only whitespace between elements, and
// leaves character and entity references as written: "&amp;" in the text stays
// "&amp;" in every value read back. A document that is not well-formed is refused with
// the reader's description and the byte offset of the fault; that includes a '&' that
// starts no reference ("Tom & Jerry") and entities other than the five predefined ones
// ("&nbsp;"): no DTD is read, so no other entity is defined.
//
// XmlNode is a light view into its document: valid while the document lives and is
// not parsed again. A null node answers every question with a null node or "".
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
struct xml_node_struct;
class xml_document;
}

namespace bulwark::engine {

class XmlNode {
public:
    XmlNode() = default;
    explicit operator bool() const { return node_ != nullptr; }

    XmlNode FirstChild() const;
    XmlNode NextSibling() const;
    // Element name; "" for text, comments and the like.
    std::string Name() const;
    // The node's content written back as markup, untrimmed, references as written.
    std::string InnerXml() const;

private:
    friend class XmlDocument;
    explicit XmlNode(pugi::xml_node_struct* node) : node_(node) {}
    pugi::xml_node_struct* node_ = nullptr;
};

class XmlDocument {
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // False when the text is not well-formed; Error() then says what and where.
    bool Parse(std::string_view text);
    const std::string& Error() const { return error_; }

    // The nodes an XPath query selects, in document order; empty for a bad query
    // (Error() says why) or before a successful Parse.
    std::vector<XmlNode> Select(std::string_view xpath);

private:
    std::unique_ptr<pugi::xml_document> doc_;
    std::string error_;
    bool parsed_ = false;
};

} // namespace bulwark::engine
