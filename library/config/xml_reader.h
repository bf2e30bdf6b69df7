// Reads an XML text into a document with expat.
#pragma once

#include "config/xml_document.h"

#include <optional>
#include <string_view>

namespace korvo {

// Empty for text that is not well-formed XML or that carries a document type declaration
// (our files never do, and it is the door to entity expansion).
std::optional<XmlDocument> ParseXml(std::string_view text);

}  // namespace korvo
