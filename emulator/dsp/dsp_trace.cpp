/*
 * Keeps the DSP trace in DSP memory. Start copies the program's format addresses, writes the fixed
 * texts, then publishes an empty control block and its address in the shared word. Add writes one
 * entry into the ring slot sequence_ % kEntryCount, then updates the control block's position and
 * sequence. Start must run before Add, because formats_ comes from it.
 */
#include "dsp/dsp_trace.h"

#include <korvo_wire/mailbox.h>

#include <algorithm>
#include <cstring>

namespace korvo::emulator {
namespace {

// Indexed by TraceText, so the order here must follow the enum.
constexpr std::array<std::string_view, static_cast<size_t>(TraceText::kCount)> kTexts{
    "Shutting down",
    "Peripheral bulk load done",
};
// Each text gets a 64-byte slot, zero-filled past its characters.
constexpr uint32_t kTextStride = 64;

static_assert(DspTrace::kTextsAddress + kTexts.size() * kTextStride <= DspTrace::kRingAddress);

}  // namespace

void DspTrace::Start(const wire::FirmwareIdentity &identity) {
    formats_.fill(0);
    // A program table longer than formats_ is cut short; formats past its count stay 0.
    uint32_t count = std::min<uint32_t>(identity.traceFormatCount, formats_.size());
    for (uint32_t index = 0; index < count; ++index)
        formats_[index] = memory_.Word(identity.traceFormatTable + index * 4);

    for (size_t index = 0; index < kTexts.size(); ++index) {
        std::array<uint8_t, kTextStride> text{};
        std::memcpy(text.data(), kTexts[index].data(), kTexts[index].size());
        memory_.Write(TextAddress(static_cast<TraceText>(index)), text);
    }

    sequence_ = 0;
    wire::TraceControl control{};
    std::memcpy(control.tag, wire::kTraceTag, sizeof control.tag);
    control.bufferSize = kEntryCount * sizeof(wire::TraceEntry);
    control.entryCount = kEntryCount;
    control.ringAddress = kRingAddress;
    memory_.Put(kControlAddress, control);
    // Published last, so a host that follows the word finds a complete control block.
    memory_.SetWord(wire::kSharedTraceControl, kControlAddress);
}

void DspTrace::Add(wire::TraceFormat format, const std::array<uint32_t, 4> &arguments, uint32_t tick) {
    wire::TraceEntry entry{};
    entry.format = formats_[format];
    std::ranges::copy(arguments, entry.arguments);
    entry.secondColumn = static_cast<int32_t>(sequence_);
    entry.firstColumn = static_cast<int32_t>(tick);
    // The ring wraps: the 301st entry (sequence_ 300) overwrites slot 44.
    memory_.Put(kRingAddress + (sequence_ % kEntryCount) * sizeof entry, entry);

    ++sequence_;
    // This is the next slot to be written: after 256 entries the position is 0 and the sequence is
    // 256.
    memory_.SetWord(kControlAddress + offsetof(wire::TraceControl, currentPosition), sequence_ % kEntryCount);
    memory_.SetWord(kControlAddress + offsetof(wire::TraceControl, sequence), sequence_);
}

uint32_t DspTrace::TextAddress(TraceText text) { return kTextsAddress + static_cast<uint32_t>(text) * kTextStride; }

}  // namespace korvo::emulator
