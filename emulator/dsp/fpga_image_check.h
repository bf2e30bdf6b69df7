// The FPGA and auxiliary images the DSP is told to program: one or more images laid end to
// end, each a header and its configuration payload.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvo::emulator {

struct FpgaImage {
    uint32_t resource;
    uint32_t length;  // header and payload
};

// The images in `bytes`, in order; empty when any part is not a whole, intact image.
std::optional<std::vector<FpgaImage>> ParseFpgaImages(std::span<const uint8_t> bytes);

}  // namespace korvo::emulator
