// The debug dump: the DSP program's trace copied out of the board and written, formatted,
// to a text file.
#pragma once

#include "board/trace_format.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvo {

// The caller's path with the model's suffix, in UTF-8; nothing when the two and a
// terminator do not fit in 260 wide characters or the path is not valid UTF-16.
std::optional<std::string> DumpPathWithSuffix(std::u16string_view path, std::u16string_view suffix);

// Finds the trace of the DSP program, reads it and writes the dump file at `path` (UTF-8,
// suffix included). A failure after the file was created leaves it empty.
HRESULT WriteTraceDump(TraceSource &board, const std::string &path, int32_t modelCode, uint32_t boardVariant);

}  // namespace korvo
