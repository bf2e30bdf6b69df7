// Reads an XML text into a document with expat.
#pragma once

#include "config/xml_document.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvo {

// Empty for text that is not well-formed XML, that carries a document type declaration (our
// files never do, and it is the door to entity expansion) or that nests deeper than a
// document may; `why` then says which, with the line.
std::optional<XmlDocument> ParseXml(std::string_view text, std::string *why = nullptr);

}  // namespace korvo
