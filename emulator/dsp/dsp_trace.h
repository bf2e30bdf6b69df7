// The trace the DSP program keeps for the host's debug dump: a control block and a ring of
// entries in external memory, its address published in the shared word the host looks at
// first. Entries name their format by the address the program's own format table gives.
#pragma once

#include "dsp/dsp_memory.h"

#include <korvo_wire/firmware.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace korvo::emulator {

// Texts the program passes to "%s" formats; they live in DSP memory beside the trace.
enum class TraceText : uint32_t { kShutdown, kBulkLoadDone, kCount };

class DspTrace {
public:
    // Clear of the program's own sections and below the auxiliary buffers; inside the first
    // 32 MB, where a host that misses the shared word searches.
    static constexpr uint32_t kControlAddress = 0x80F00000;
    static constexpr uint32_t kTextsAddress = 0x80F00100;
    static constexpr uint32_t kRingAddress = 0x80F01000;
    static constexpr uint32_t kEntryCount = 256;

    explicit DspTrace(const DspMemory &memory) : memory_(memory) {}

    // An empty trace for the program `identity` describes, published.
    void Start(const wire::FirmwareIdentity &identity);

    // A format the program's table lacks is written with format address 0.
    void Add(wire::TraceFormat format, const std::array<uint32_t, 4> &arguments, uint32_t tick);
    static uint32_t TextAddress(TraceText text);

private:
    const DspMemory &memory_;
    std::array<uint32_t, wire::kTraceFormatCount> formats_{};
    uint32_t sequence_ = 0;
};

}  // namespace korvo::emulator
