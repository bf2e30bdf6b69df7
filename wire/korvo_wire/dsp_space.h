// The DSP's address space as the emulated board exposes it through shared memory.
#pragma once

#include <cstdint>

namespace korvo::wire {

// DSP memory is one shared-memory object whose file offset is the DSP address
// (sparse: only touched pages use memory). The host's 4 MB memory window is a view
// of it at offset (page << 22), re-mapped whenever the host selects a page.
inline constexpr uint64_t kDspMemoryObjectSize = 1ull << 32;
inline constexpr uint32_t kMemoryWindowSize = 0x400000;
inline constexpr uint32_t kMemoryPageShift = 22;

// Register window: DSP addresses kRegisterBase .. kRegisterBase + kRegisterWindowSize.
inline constexpr uint32_t kRegisterBase = 0x01800000;
inline constexpr uint32_t kRegisterWindowSize = 0x00800000;

// The last page of the register window is not DSP registers: it carries the
// register-write doorbell. After every register write the host bumps `sequence`
// and, when `sleepers` is non-zero, wakes the futex on `sequence`; the emulated
// board sleeps there while idle, so it notices writes at once without polling. The
// host's rings count in the low 16 bits: the board adds kBoardWake to wake its own
// sleeping watcher, so that no wake-up can slip between its last look and its sleep.
// The other way round, the board bumps `boardSequence` whenever it has answered the
// host (a command finished, a handshake seen) and wakes the futex on it when
// `boardSleepers` is non-zero: a host waiting for the DSP sleeps there between looks.
struct RegisterDoorbell {
    uint32_t sequence;
    uint32_t sleepers;
    uint32_t boardSequence;
    uint32_t boardSleepers;
};
inline constexpr uint32_t kRegisterDoorbellOffset = kRegisterWindowSize - 4096;
inline constexpr uint32_t kHostRingMask = 0xFFFF;
inline constexpr uint32_t kBoardWake = 1u << 16;

// DSP registers the host and the board both know.
namespace reg {
// External memory interface A: global control, the CE spaces' control and secondary control,
// and the SDRAM control, timing and extension registers.
inline constexpr uint32_t kEmifGlobalControl = 0x01800000;
inline constexpr uint32_t kEmifCe1Control = 0x01800004;
inline constexpr uint32_t kEmifCe0Control = 0x01800008;
inline constexpr uint32_t kEmifCe2Control = 0x01800010;
inline constexpr uint32_t kEmifCe3Control = 0x01800014;
inline constexpr uint32_t kEmifSdramControl = 0x01800018;
inline constexpr uint32_t kEmifSdramTiming = 0x0180001C;
inline constexpr uint32_t kEmifSdramExtension = 0x01800020;
inline constexpr uint32_t kEmifCe1Secondary = 0x01800044;
inline constexpr uint32_t kEmifCe0Secondary = 0x01800048;
inline constexpr uint32_t kEmifCe2Secondary = 0x01800050;
inline constexpr uint32_t kEmifCe3Secondary = 0x01800054;
inline constexpr uint32_t kPciStatus = 0x01C00000;  // bit 5: EEPROM interface ready
inline constexpr uint32_t kPciStatusEepromReady = 0x20;
inline constexpr uint32_t kPciInterruptStatus = 0x01C00008;  // bit 3: host interrupt pending
inline constexpr uint32_t kDspReset = 0x01C1FFF0;            // bit 2: DSP released
inline constexpr uint32_t kHostDspControl = 0x01C1FFF4;      // bit 0 hold, bit 1 start / doorbell
inline constexpr uint32_t kDspPage = 0x01C1FFF8;             // DSPP: memory window page
inline constexpr uint32_t kEepromAddress = 0x01C20000;
inline constexpr uint32_t kEepromData = 0x01C20004;
inline constexpr uint32_t kEepromControl = 0x01C20008;  // bits 0-1 command, bit 2 done, bits 3-5 size
inline constexpr uint32_t kEepromCommandWrite = 1;
inline constexpr uint32_t kEepromCommandRead = 2;
inline constexpr uint32_t kEepromDone = 0x04;
inline constexpr uint32_t kPciTransferRequestControl = 0x01C30000;
inline constexpr uint32_t kTimer2Counter = 0x01AC0008;
}  // namespace reg

// Serial EEPROM: 256 16-bit words; the upper half is writable by the host.
namespace eeprom {
inline constexpr uint32_t kWordCount = 256;
inline constexpr uint32_t kModelCode = 5;
inline constexpr uint32_t kSerialLow = 15;
inline constexpr uint32_t kSerialHigh = 16;
inline constexpr uint32_t kVariant = 17;
inline constexpr uint32_t kRevision = 18;
inline constexpr uint32_t kFirstWritableWord = 128;
}  // namespace eeprom

// PCI identities of the bridge and the DSP behind it.
inline constexpr uint32_t kXio2000BridgeId = 0x8231104C;
inline constexpr uint32_t kDm642Id = 0x9065104C;
inline constexpr uint32_t kBridgeDeviceControlRegister = 0x26;  // 32-bit register index

}  // namespace korvo::wire
