// Writes a document as XML text: a UTF-8 declaration, then one element per line indented by
// TABs, CR LF line ends; only leaves carry text.
#pragma once

#include "config/xml_document.h"

#include <optional>
#include <string>

namespace korvo {

// Empty when the tree is deeper than the writer's 255 levels.
std::optional<std::string> SerializeXml(const XmlDocument &document);

// Text content with '&', '<' and '>' as entity references and CR as a character reference
// (a parser would turn a raw CR into LF).
std::string EscapeXmlText(std::string_view text);

}  // namespace korvo
