// The Camera Link page's serial strings as the user types and reads them: escapes for the
// bytes a keyboard does not give (a carriage return is "\0d"), and a reply shown with every
// byte that is not printable spelled out.
#pragma once

#include <string>
#include <string_view>

namespace korvo::viewer {

// "\\" is one backslash; a backslash and up to two hexadecimal digits is the byte of that
// value (a first character that is no digit counts as 0, and the one after it is then still
// taken as the second digit when it is one); every other character is itself.
std::string DecodeSerialEscapes(std::string_view text);

// The reply up to its first zero byte: printable bytes as themselves, a backslash doubled,
// any other byte as a backslash and two upper-case hexadecimal digits.
std::string EncodeSerialReply(std::string_view reply);

}  // namespace korvo::viewer
