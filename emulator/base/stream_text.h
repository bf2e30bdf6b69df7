// Whole-text writes to a stream socket, as the control protocol needs.
#pragma once

#include <string_view>

namespace korvo::emulator {

bool SendText(int socket, std::string_view text);

}  // namespace korvo::emulator
