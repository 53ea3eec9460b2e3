#include "engine/XmlDocument.h"

#include <pugixml.hpp>

#include <sstream>

namespace bulwark::engine {

namespace {

// Escapes off: references stay as written, so printing must not escape them again.
constexpr unsigned kParseOptions = (pugi::parse_default | pugi::parse_comments | pugi::parse_pi) & ~pugi::parse_escapes;
constexpr unsigned kPrintOptions = pugi::format_raw | pugi::format_no_escapes;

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
        const pugi::xpath_query query(std::string(xpath).c_str());
        pugi::xpath_node_set set = query.evaluate_node_set(*doc_);
        set.sort();
        for (const pugi::xpath_node& n : set) nodes.push_back(XmlNode(n.node().internal_object()));
    } catch (const pugi::xpath_exception& e) {
        error_ = std::string("XPath error: ") + e.what();
        nodes.clear();
    }
    return nodes;
}

} // namespace bulwark::engine
