// The messages of the DSP program's trace: printf-style format strings in DSP memory with
// up to four 32-bit argument words. They are formatted here by our own interpreter, so no
// text read from the board can make the host read or write anything it should not.
#pragma once

#include "core/com.h"

#include <korvo_wire/firmware.h>

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace korvo {

// What the trace dump needs of a board.
struct TraceSource {
    virtual HRESULT SendCommandResult(uint32_t command, const void *parameters, uint32_t length, uint32_t timeoutMs,
                                      uint32_t *result) = 0;
    virtual HRESULT ReadMemory(uint32_t dspAddress, void *destination, uint32_t length) = 0;

protected:
    ~TraceSource() = default;
};

// Stands in for a text that cannot be read from the board.
inline constexpr std::string_view kUnreadableText = "!!!!!!!!!!!!!!Error reading the format string!!!!!!!!!!!!!!!!!!!";

// Texts of one dump by DSP address, each read from the board once.
class TraceTextCache {
public:
    static constexpr uint32_t kWindow = 256;

    explicit TraceTextCache(TraceSource &board) : board_(board) {}
    // The zero-terminated text at `dspAddress`, cut at the end of the 256-byte window that
    // starts at the address rounded down to 4; the error text when the window is unreadable.
    std::string Text(uint32_t dspAddress);

private:
    TraceSource &board_;
    std::map<uint32_t, std::string> texts_;
};

// Formats `format` with the argument words in order; the word of a string conversion is a
// DSP address that `text` turns into its text. Conversions: d i u x X o c s p with flags
// (- + space # 0), width, precision and length modifiers (h and hh narrow the word, the
// others change nothing); "%%" is a percent sign. A conversion the interpreter does not
// know (%n among them) or one past the fourth word is copied as it stands. The result is
// at most `limit` bytes.
std::string FormatDspMessage(std::string_view format, std::span<const uint32_t, 4> arguments,
                             const std::function<std::string(uint32_t)> &text, size_t limit);

// The entry's message and "\r\n", at most 4096 bytes with a terminator.
std::string FormatTraceEntry(const wire::TraceEntry &entry, TraceTextCache &cache);

}  // namespace korvo
