// The board's side of the trace dump: the model's file name and the time it took.
#include "board/debug_dump.h"
#include "board/dm642.h"
#include "core/debug_print.h"
#include "platform/clock.h"

namespace korvo {
namespace {

// The dump reads the trace through the board's commands and memory access.
class BoardTraceSource final : public TraceSource {
public:
    explicit BoardTraceSource(CDM642 &board) : board_(board) {}
    HRESULT SendCommandResult(uint32_t command, const void *parameters, uint32_t length, uint32_t timeoutMs,
                              uint32_t *result) override {
        return board_.SendCommandResult(command, parameters, length, timeoutMs, 0, result);
    }
    HRESULT ReadMemory(uint32_t dspAddress, void *destination, uint32_t length) override {
        return board_.ReadMemory(dspAddress, destination, length);
    }

private:
    CDM642 &board_;
};

}  // namespace

HRESULT CDM642::WriteDebugFile(const char16_t *path) {
    if (!path) return E_POINTER;
    auto file = DumpPathWithSuffix(path, DumpSuffix());
    if (!file) return E_FAIL;
    const uint32_t start = platform::TickCount();
    BoardTraceSource source(*this);
    HRESULT hr = WriteTraceDump(source, *file, GetModelCode(), boardVariant_);
    DebugPrint("KV dump took %d ms\n", int(platform::TickCount() - start));
    return hr;
}

}  // namespace korvo
