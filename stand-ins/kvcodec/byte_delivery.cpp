/*
 * Copies encoded bytes into a destination's first buffer once they are known to fit. MemoryBytes
 * gives the buffer's size from the descriptor, and the layout decides whether a count word comes
 * first.
 */
#include "byte_delivery.h"

#include <cstring>

namespace kvcodec {
namespace {

using korvo::wire::DestDescriptor;

// The bytes of the destination's memory: the size its maker declared, else its image.
uint64_t MemoryBytes(const DestDescriptor &d) {
    const korvo::wire::BufferRecord &image = d.buffers[0];
    if (image.size) return image.size;
    if (image.width <= 0 || image.height <= 0) return 0;
    // With no declared size the image fixes it: width 100 at 24 bits makes 300-byte lines, and a
    // pitch of 320 then gives 320 × height.
    const uint64_t lineBytes = uint64_t(image.width) * ((d.bitsPerPixel + 7) / 8);
    return uint64_t(image.height) * (image.pitch > lineBytes ? image.pitch : lineBytes);
}

}  // namespace

Delivery WriteBytes(korvo::IDestinationDescriptor5 &destination, std::span<const uint8_t> bytes) {
    DestDescriptor d{};
    // A destination without a mapped address takes nothing and reports no room.
    if (korvo::Failed(destination.GetDescriptor(&d)) || !d.buffers[0].hostAddress) return {false, 0};
    auto *memory = reinterpret_cast<uint8_t *>(uintptr_t(d.buffers[0].hostAddress));
    const uint64_t total = MemoryBytes(d);
    if (d.colorLayout == korvo::wire::kLayoutByteStream) {
        const uint64_t room =
            total > korvo::wire::kByteStreamDataOffset ? total - korvo::wire::kByteStreamDataOffset : 0;
        // The room is returned even on refusal so the caller can say how much would fit.
        if (bytes.size() > room) return {false, room};
        std::memcpy(memory + korvo::wire::kByteStreamDataOffset, bytes.data(), bytes.size());
        const auto stored = uint32_t(bytes.size());
        // The count is stored after the bytes, in the first word of the memory.
        std::memcpy(memory, &stored, sizeof stored);
        return {true, room};
    }
    if (bytes.size() > total) return {false, total};
    std::memcpy(memory, bytes.data(), bytes.size());
    return {true, total};
}

}  // namespace kvcodec
