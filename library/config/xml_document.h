// The in-memory XML document of the configuration file: element nodes with a name, a text
// and ordered children. Attributes are not kept; only a leaf's text is ever written.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvo {

// The deepest element nesting a document may have, the root element being level 1: what the
// writer can write, and so all the reader takes.
inline constexpr size_t kMaxXmlDepth = 255;

struct XmlNode {
    XmlNode() = default;
    XmlNode(const XmlNode &) = delete;
    XmlNode &operator=(const XmlNode &) = delete;
    // Frees the descendants level by level: a tree may be deeper than the stack would allow
    // one frame per level.
    ~XmlNode();

    std::string name;
    std::string text;
    XmlNode *parent = nullptr;
    std::vector<std::unique_ptr<XmlNode>> children;

    bool IsLeaf() const { return children.empty(); }
    XmlNode &Append(std::string_view childName, std::string_view childText = {});
    // The first child whose name equals `childName` ignoring case, or null.
    XmlNode *FindChild(std::string_view childName) const;
    // The child FindChild finds gets the text, so that what is set is what a lookup reads;
    // without one a new child is appended.
    XmlNode &SetChild(std::string_view childName, std::string_view childText);
    // Unlinks `child` and frees it with its descendants.
    void Remove(const XmlNode *child);
};

class XmlDocument {
public:
    // An invisible top node holds the root element as its first child.
    XmlNode &Top() { return *top_; }
    const XmlNode &Top() const { return *top_; }
    // The root element, or null when the document has none.
    XmlNode *Root() const { return top_->children.empty() ? nullptr : top_->children.front().get(); }

    // "A/B/" from the top node, one component at a time ignoring case; null when absent.
    XmlNode *FindPath(std::string_view path) const;

private:
    // On the heap, so that the children's parent links survive a move of the document.
    std::unique_ptr<XmlNode> top_ = std::make_unique<XmlNode>();
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace korvo
