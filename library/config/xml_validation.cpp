/*
 * Checks a name or a text by feeding it to the reader itself: the element name inside "<name/>",
 * or the escaped text inside "<a>…</a>". Either is accepted only when what is parsed back equals
 * the input exactly.
 */
#include "config/xml_validation.h"

#include "config/xml_reader.h"
#include "config/xml_writer.h"

#include <string>

namespace korvo {

bool IsXmlElementName(std::string_view name) {
    if (name.empty()) return false;
    auto document = ParseXml("<" + std::string(name) + "/>");
    return document && document->Root()->name == name;
}

bool IsXmlText(std::string_view text) {
    auto document = ParseXml("<a>" + EscapeXmlText(text) + "</a>");
    return document && document->Root()->text == text;
}

}  // namespace korvo
