/*
 * Parses a GUID, wrapping the text in braces unless it already starts with one.
 */
#include "text.h"

#include <korvo_base/guid_text.h>

namespace kvcapture {

std::optional<GUID> ParseGuid(const std::string &text) {
    return korvo::base::ParseGuid(text.starts_with('{') ? text : "{" + text + "}");
}

}  // namespace kvcapture
