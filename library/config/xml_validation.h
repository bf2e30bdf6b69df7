// What the writer may put into a file: it checks with the reader itself, so that whatever is
// written reads back the same.
#pragma once

#include <string_view>

namespace korvo {

// A name that the reader takes as one element of exactly that name.
bool IsXmlElementName(std::string_view name);

// Text that the reader gives back unchanged once escaped.
bool IsXmlText(std::string_view text);

}  // namespace korvo
