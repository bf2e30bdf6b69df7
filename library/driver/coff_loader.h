// The DSP program loader: takes a TI COFF executable for the TMS320C6000 (versions 0, 1 and 2),
// stages its sections in host images of the DSP's internal memory and external SDRAM, and
// writes each image to the board in one transfer.
#pragma once

#include "core/com.h"

#include <cstdint>
#include <functional>
#include <span>

namespace korvo {

// Writes bytes into the board's memory at a DSP address (the board's WriteMemory).
using DspMemoryWriter = std::function<HRESULT(uint32_t dspAddress, const void *data, uint32_t length)>;

// 0 when the program is loaded; -1 when the image is rejected or cannot be read, with nothing
// written to the board; or the negative result of a failed write. The image is read in place.
// Loads in a process run one at a time.
HRESULT LoadCoffImage(std::span<const uint8_t> image, const DspMemoryWriter &write);

}  // namespace korvo
