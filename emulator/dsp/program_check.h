// Whether the DSP program the host loaded is whole: its identity block and everything the
// block vouches for.
#pragma once

#include "dsp/dsp_memory.h"

#include <korvo_wire/firmware.h>

#include <optional>

namespace korvo::emulator {

// The identity of an intact program; empty when the block is missing, its code does not
// match the checksum, the auto-initialisation records were not applied, or the zeroed
// area is not zero.
std::optional<wire::FirmwareIdentity> CheckLoadedProgram(const DspMemory &memory);

}  // namespace korvo::emulator
