// What a person wants to know of a display data (EDID) block: who made the sink, which
// product it is, and the mode it prefers, which is the first detailed timing of the block.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kvcapture {

inline constexpr size_t kEdidBlockSize = 128;

struct EdidMode {
    uint32_t width = 0;
    uint32_t height = 0;  // the frame's, also for an interlaced mode
    double refreshHz = 0;
    bool interlaced = false;
};

struct EdidSummary {
    std::string manufacturer;  // the three-letter id
    uint16_t productCode = 0;
    uint32_t serialNumber = 0;
    std::string monitorName;            // empty when the block names none
    std::optional<EdidMode> preferred;  // empty when the first descriptor is no timing
};

// Nothing when `block` is not a whole base block with the fixed header and a right checksum:
// a receiver's memory that was never written, or was written wrong, is better called so than
// decoded into nonsense.
std::optional<EdidSummary> DecodeEdid(std::span<const uint8_t> block);

// "1920x1080@60", "1920x1080i@59.94".
std::string ModeText(const EdidMode &mode);

}  // namespace kvcapture
