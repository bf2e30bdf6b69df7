/*
 * Turns an XmlDocument into text. SerializeXml writes the declaration and then calls WriteNode on
 * the root, indenting each element by one TAB per level. A leaf is written on one line with its
 * escaped text; any other node wraps its children, and its own text is not written. A false result
 * from the depth check passes up through every level, and SerializeXml then answers empty.
 */
#include "config/xml_writer.h"

namespace korvo {
namespace {

// Recurses once per level, and so no deeper than the levels a document may have.
bool WriteNode(const XmlNode &node, size_t depth, std::string &out) {
    // The root is depth 0, so at most kMaxXmlDepth levels are written, which is the most the
    // reader accepts.
    if (depth >= kMaxXmlDepth) return false;
    std::string indent(depth, '\t');
    if (node.IsLeaf()) {
        out += indent + "<" + node.name + ">" + EscapeXmlText(node.text) + "</" + node.name + ">\r\n";
        return true;
    }
    out += indent + "<" + node.name + ">\r\n";
    for (const auto &child : node.children)
        if (!WriteNode(*child, depth + 1, out)) return false;
    out += indent + "</" + node.name + ">\r\n";
    return true;
}

}  // namespace

std::string EscapeXmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;
        default: out += c;
        }
    }
    return out;
}

std::optional<std::string> SerializeXml(const XmlDocument &document) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    // A document without a root yields the declaration alone.
    if (const XmlNode *root = document.Root())
        if (!WriteNode(*root, 0, out)) return std::nullopt;
    return out;
}

}  // namespace korvo
