// Code bytes for the DSP program's .text: routines of genuine TMS320C6000 instruction words
// (constant loads, loads and stores, additions, a return with its delay slots), so the section
// looks and disassembles like compiled code. The board's firmware model does not run them.
#pragma once

#include <cstdint>
#include <vector>

namespace korvo::firmware {

// `size` bytes (a multiple of 4), the same for the same seed.
std::vector<uint8_t> MakeC6000Code(uint32_t size, uint32_t seed);

}  // namespace korvo::firmware
