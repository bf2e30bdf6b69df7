/*
 * Holds the element tree and its name-based lookups. Every search goes through EqualsIgnoringCase,
 * which folds only ASCII letters, so FindChild, SetChild and FindPath agree on which element a
 * name means. Append links each new child back to its parent, and the destructor frees a tree
 * without recursion.
 */
#include "config/xml_document.h"

#include <algorithm>

namespace korvo {
namespace {
constexpr size_t kMaxPathLength = 1024;

// Only 'A' to 'Z' are folded; other bytes, including UTF-8 sequences, must match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

XmlNode::~XmlNode() {
    // Descendants are moved onto an explicit stack, so a node is freed only after its children are
    // taken from it.
    std::vector<std::unique_ptr<XmlNode>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<XmlNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto &child : node->children) pending.push_back(std::move(child));
        // Clearing here means the node's own destructor finds no children when it runs at the end
        // of this iteration.
        node->children.clear();  // `node` now goes without descendants of its own
    }
}

XmlNode &XmlNode::Append(std::string_view childName, std::string_view childText) {
    auto child = std::make_unique<XmlNode>();
    child->name = childName;
    child->text = childText;
    child->parent = this;
    children.push_back(std::move(child));
    return *children.back();
}

XmlNode *XmlNode::FindChild(std::string_view childName) const {
    for (const auto &child : children)
        if (EqualsIgnoringCase(child->name, childName)) return child.get();
    return nullptr;
}

XmlNode &XmlNode::SetChild(std::string_view childName, std::string_view childText) {
    if (XmlNode *child = FindChild(childName)) {
        child->text = childText;
        return *child;
    }
    return Append(childName, childText);
}

void XmlNode::Remove(const XmlNode *child) {
    std::erase_if(children, [&](const std::unique_ptr<XmlNode> &c) { return c.get() == child; });
    // The text of a node with children is only the layout between them; a leaf writes it.
    if (children.empty()) text.clear();
}

XmlNode *XmlDocument::FindPath(std::string_view path) const {
    // A path of 1024 characters or more finds nothing.
    if (path.size() >= kMaxPathLength) return nullptr;
    const XmlNode *node = top_.get();
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view component = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // Empty components are skipped, so "Korvo/VerInfo/Version/" and "Korvo//VerInfo/Version"
        // both walk Korvo, VerInfo, Version from the top node.
        if (component.empty()) continue;
        node = node->FindChild(component);
        if (!node) return nullptr;
    }
    return const_cast<XmlNode *>(node);
}

}  // namespace korvo
