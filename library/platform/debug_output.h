// The debugger output of the system: where the library's debug messages go.
#pragma once

#include <string_view>

namespace korvo::platform {

// Writes the message as UTF-8, as it stands (messages carry their own line ends), to
// standard error, or appends it to the file named by $KORVO_DEBUG_FILE when that is set.
void OutputDebugString(std::u16string_view message);

}  // namespace korvo::platform
