// The control socket's line protocol. The client sends one command line; the
// emulator answers "ok" or "error: <message>" on the first line, then the
// command's output, and closes the connection.
#pragma once

#include <cstddef>
#include <string_view>

namespace korvo::emulator {

inline constexpr size_t kControlLineLimit = 4096;
inline constexpr std::string_view kControlOk = "ok\n";
inline constexpr std::string_view kControlErrorPrefix = "error: ";

}  // namespace korvo::emulator
