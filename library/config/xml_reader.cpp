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
    bool refused = false;
};

void XMLCALL StartElement(void *data, const XML_Char *name, const XML_Char **) {
    auto *state = static_cast<ParseState *>(data);
    state->current = &state->current->Append(name);
}

void XMLCALL EndElement(void *data, const XML_Char *) {
    auto *state = static_cast<ParseState *>(data);
    state->current = state->current->parent;
}

void XMLCALL CharacterData(void *data, const XML_Char *text, int length) {
    static_cast<ParseState *>(data)->current->text.append(text, size_t(length));
}

void XMLCALL StartDoctype(void *data, const XML_Char *, const XML_Char *, const XML_Char *, int) {
    auto *state = static_cast<ParseState *>(data);
    state->refused = true;
    XML_StopParser(state->parser, XML_FALSE);
}

}  // namespace

std::optional<XmlDocument> ParseXml(std::string_view text) {
    if (text.size() > size_t(INT_MAX)) return std::nullopt;
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
    if (!parser) return std::nullopt;
    XmlDocument document;
    ParseState state{parser.get(), &document.Top()};
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), StartElement, EndElement);
    XML_SetCharacterDataHandler(parser.get(), CharacterData);
    XML_SetStartDoctypeDeclHandler(parser.get(), StartDoctype);
    if (XML_Parse(parser.get(), text.data(), int(text.size()), XML_TRUE) != XML_STATUS_OK || state.refused)
        return std::nullopt;
    return document;
}

}  // namespace korvo
