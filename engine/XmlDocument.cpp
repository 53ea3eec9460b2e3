/*
 * Parses XML text with pugixml and answers path queries with light node views. Parse loads the
 * text with escapes off, then CheckReferences walks the tree for ampersands the parser let
 * through; a failure in either stage leaves the document empty and error_ filled. Select works
 * after a successful Parse, and its nodes read names and content straight from the parsed tree, so
 * they share its lifetime.
 */
#include "engine/XmlDocument.h"

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>

namespace bulwark::engine {

namespace {

// Escapes off: references stay as written, so printing must not escape them again.
constexpr unsigned kParseOptions = (pugi::parse_default | pugi::parse_comments | pugi::parse_pi) & ~pugi::parse_escapes;
constexpr unsigned kPrintOptions = pugi::format_raw | pugi::format_no_escapes;

// The character ranges XML 1.0 allows. The gaps leave out zero, most control codes, the surrogates
// 0xD800 to 0xDFFF, and 0xFFFE and 0xFFFF, so "&#0;" is refused although its digits are fine.
bool IsXmlChar(unsigned long c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Length of the well-formed reference at the start of `s` (which starts with '&'), or 0.
// Only the five predefined entities and character references are defined: the parser
// never reads a DTD, so any other name is undefined.
std::size_t ReferenceLength(std::string_view s) {
    const std::size_t end = s.find(';');
    // "&;" has its semicolon at 1 and no name; from 2 on, name[0] below exists.
    if (end == std::string_view::npos || end < 2) return 0;
    const std::string_view name = s.substr(1, end - 1);
    for (const char* known : {"amp", "lt", "gt", "quot", "apos"})
        if (name == known) return end + 1;
    if (name[0] != '#' || name.size() < 2) return 0;
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    // Eight digits at most keep code within 32 bits, 0xFFFFFFFF at the largest, so the sum below
    // cannot wrap round into a valid character.
    if (digits.empty() || digits.size() > 8) return 0;
    unsigned long code = 0;
    for (const char c : digits) {
        const int d = c >= '0' && c <= '9' ? c - '0'
                      : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                    : -1;
        if (d < 0) return 0;
        code = code * (hex ? 16 : 10) + static_cast<unsigned long>(d);
    }
    // "&#x41;" has its semicolon at 5 and digits "41", so code is 65 and the result 6, the
    // semicolon included.
    return IsXmlChar(code) ? end + 1 : 0;
}

// The first '&' of `value` that does not start a well-formed reference, or npos.
std::size_t BadReference(std::string_view value) {
    for (std::size_t at = value.find('&'); at != std::string_view::npos; at = value.find('&', at + 1))
        if (ReferenceLength(value.substr(at)) == 0) return at;
    return std::string_view::npos;
}

// Parsing runs with escapes off (values keep their references as written), and the
// parser then checks none: this walk refuses what a conforming reader would.
bool CheckReferences(const pugi::xml_node& root, std::string& error) {
    const auto fault = [&](const pugi::xml_node& at, std::string_view value, std::size_t where) {
        const std::string_view rest = value.substr(where, std::min<std::size_t>(12, value.size() - where));
        error = "XML error: '&' starts no defined reference (\"" + std::string(rest) +
                "\"; a bare '&' is written &amp;) in the value at offset " + std::to_string(at.offset_debug());
        return false;
    };
    // Depth-first without recursion, so deep nesting costs no call stack. CDATA, comments and
    // processing instructions are passed over: a '&' is plain text there.
    for (pugi::xml_node n = root.first_child(); n;) {
        if (n.type() == pugi::node_pcdata) {
            const std::string_view v = n.value();
            if (const std::size_t at = BadReference(v); at != std::string_view::npos) return fault(n, v, at);
        } else if (n.type() == pugi::node_element) {
            for (const pugi::xml_attribute& a : n.attributes()) {
                const std::string_view v = a.value();
                // A fault in an attribute is reported at the offset of its element.
                if (const std::size_t at = BadReference(v); at != std::string_view::npos) return fault(n, v, at);
            }
        }
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && !n.next_sibling() && n != root) n = n.parent();
        if (!n || n == root) break;
        n = n.next_sibling();
    }
    return true;
}

} // namespace

XmlNode XmlNode::FirstChild() const { return XmlNode(pugi::xml_node(node_).first_child().internal_object()); }

XmlNode XmlNode::NextSibling() const { return XmlNode(pugi::xml_node(node_).next_sibling().internal_object()); }

std::string XmlNode::Name() const {
    const pugi::xml_node n(node_);
    return n.type() == pugi::node_element ? n.name() : "";
}

std::string XmlNode::InnerXml() const {
    const pugi::xml_node n(node_);
    pugi::xml_node child = n.first_child();
    if (!child) return {};
    std::ostringstream out;
    for (; child; child = child.next_sibling()) child.print(out, "", kPrintOptions);
    return out.str();
}

XmlDocument::XmlDocument() : doc_(std::make_unique<pugi::xml_document>()) {}

XmlDocument::~XmlDocument() = default;

bool XmlDocument::Parse(std::string_view text) {
    parsed_ = false;
    error_.clear();
    const pugi::xml_parse_result result = doc_->load_buffer(text.data(), text.size(), kParseOptions);
    if (!result) {
        error_ = std::string("XML error: ") + result.description() + " at offset " + std::to_string(result.offset);
        // A failed load can leave the nodes read so far; reset drops them.
        doc_->reset();
        return false;
    }
    if (!CheckReferences(*doc_, error_)) {
        doc_->reset();
        return false;
    }
    parsed_ = true;
    return true;
}

std::vector<XmlNode> XmlDocument::Select(std::string_view xpath) {
    std::vector<XmlNode> nodes;
    if (!parsed_) return nodes;
    try {
        // pugixml needs a null-terminated string, which a view does not promise, hence the copy. A
        // malformed query throws here; one that yields no node set, such as count(//a), throws on
        // evaluation.
        const pugi::xpath_query query(std::string(xpath).c_str());
        pugi::xpath_node_set set = query.evaluate_node_set(*doc_);
        // An evaluated set need not be in document order until it is sorted.
        set.sort();
        for (const pugi::xpath_node& n : set) nodes.push_back(XmlNode(n.node().internal_object()));
    } catch (const pugi::xpath_exception& e) {
        error_ = std::string("XPath error: ") + e.what();
        nodes.clear();
    }
    return nodes;
}

} // namespace bulwark::engine
