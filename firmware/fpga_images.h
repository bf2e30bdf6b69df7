// The FPGA and auxiliary images 103-114: each its board's fixed size, a header with the
// resource number, length and payload checksum, then the configuration payload.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace korvo::firmware {

struct FpgaImageSize {
    int resource;
    uint32_t size;  // header and payload
};

std::span<const FpgaImageSize> FpgaImageSizes();

std::vector<uint8_t> MakeFpgaImage(const FpgaImageSize &image);

}  // namespace korvo::firmware
