/*
 * Builds an XmlDocument tree from XML text through expat's callbacks. ParseXml points the parser's
 * user data at a ParseState that holds the node being filled and the nesting depth. StartElement
 * appends a child and descends into it, EndElement climbs back to the parent, and CharacterData
 * appends text to the current node. StartDoctype and the depth check go through Refuse, which
 * records a reason and stops the parser. ParseXml then reports that reason, rather than expat's
 * error string, together with the line.
 */
#include "config/xml_reader.h"

#include <climits>

#include <expat.h>

namespace korvo {
namespace {

struct ParserDeleter {
    void operator()(XML_ParserStruct *parser) const { XML_ParserFree(parser); }
};

struct ParseState {
    XML_Parser parser;
    XmlNode *current;
    size_t depth = 0;
    std::string refused;  // why the parser was stopped
};

void Refuse(ParseState &state, std::string why) {
    state.refused = std::move(why);
    XML_StopParser(state.parser, XML_FALSE);
}

void XMLCALL StartElement(void *data, const XML_Char *name, const XML_Char **) {
    auto *state = static_cast<ParseState *>(data);
    // Depth is counted before the child is appended, so the element that would sit at level
    // kMaxXmlDepth + 1 is refused.
    if (++state->depth > kMaxXmlDepth)
        return Refuse(*state, "elements nested deeper than " + std::to_string(kMaxXmlDepth) + " levels");
    state->current = &state->current->Append(name);
}

void XMLCALL EndElement(void *data, const XML_Char *) {
    auto *state = static_cast<ParseState *>(data);
    --state->depth;
    state->current = state->current->parent;
}

void XMLCALL CharacterData(void *data, const XML_Char *text, int length) {
    static_cast<ParseState *>(data)->current->text.append(text, size_t(length));
}

void XMLCALL StartDoctype(void *data, const XML_Char *, const XML_Char *, const XML_Char *, int) {
    Refuse(*static_cast<ParseState *>(data), "a document type declaration");
}

}  // namespace

std::optional<XmlDocument> ParseXml(std::string_view text, std::string *why) {
    // XML_Parse takes its length as an int, so longer text cannot be handed over in one call.
    if (text.size() > size_t(INT_MAX)) {
        if (why) *why = "larger than 2 GiB";
        return std::nullopt;
    }
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
    if (!parser) return std::nullopt;
    XmlDocument document;
    ParseState state{parser.get(), &document.Top(), 0, {}};
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), StartElement, EndElement);
    XML_SetCharacterDataHandler(parser.get(), CharacterData);
    XML_SetStartDoctypeDeclHandler(parser.get(), StartDoctype);
    // A refused parse still needs the reason check, since success alone does not show that no
    // handler stopped it.
    if (XML_Parse(parser.get(), text.data(), int(text.size()), XML_TRUE) == XML_STATUS_OK && state.refused.empty())
        return document;
    if (why) {
        std::string what = state.refused.empty() ? XML_ErrorString(XML_GetErrorCode(parser.get())) : state.refused;
        *why = "line " + std::to_string(XML_GetCurrentLineNumber(parser.get())) + ": " + what;
    }
    return std::nullopt;
}

}  // namespace korvo
