// The DSP program the library loads into every board: a TMS320C6000 COFF executable with the
// firmware identity block, code, the trace format strings, initialised data (.cinit records)
// and zero-initialised data, laid out like a linked TI program.
#pragma once

#include <cstdint>
#include <vector>

namespace korvo::firmware {

std::vector<uint8_t> MakeDspProgram();

}  // namespace korvo::firmware
