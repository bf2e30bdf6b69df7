// The checksum the firmware images carry (the DSP program's identity block and the FPGA image
// header): FNV-1a over 32 bits. One implementation for the generator that writes the images
// and the board that checks them.
#pragma once

#include <cstdint>
#include <span>

namespace korvo::firmware {

uint32_t Fnv1a(std::span<const uint8_t> bytes);

}  // namespace korvo::firmware
