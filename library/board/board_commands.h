// One command exchange with a board's DSP program, as the small protocols built on it (the
// camera serial line, the board registers) see it: narrow, so that a test can stand in for
// the board and watch exactly what is sent.
#pragma once

#include "board/debug_interfaces.h"

#include <cstdint>

namespace korvo {

class BoardCommands {
public:
    // Sends `command` with its parameters and waits up to `timeoutMs` for the answer. `reply`
    // (may be null) gets the reply block; `result` (may be null) its first word, the
    // program's result.
    virtual HRESULT Exchange(uint32_t command, const void *parameters, uint32_t length, void *reply,
                             uint32_t replyLength, uint32_t timeoutMs, uint32_t *result) = 0;

protected:
    ~BoardCommands() = default;
};

// The board's own command channel.
class ChannelCommands final : public BoardCommands {
public:
    explicit ChannelCommands(IDM642Debug &board) : board_(board) {}

    HRESULT Exchange(uint32_t command, const void *parameters, uint32_t length, void *reply, uint32_t replyLength,
                     uint32_t timeoutMs, uint32_t *result) override {
        return board_.SendCommand(command, parameters, length, reply, replyLength, timeoutMs, 0, result);
    }

private:
    IDM642Debug &board_;
};

}  // namespace korvo
