// The host-DSP mailboxes in the DSP's internal memory, the command numbers and the event
// codes. Shared by the library and the emulated DSP program.
#pragma once

#include <cstdint>

namespace korvo::wire {

// Event mailbox (the DSP writes, the host reads).
inline constexpr uint32_t kEventMailbox = 0x000;
inline constexpr uint32_t kEventCode = 0x000;
inline constexpr uint32_t kEventHandshake = 0x004;  // host writes 1 when taken; DSP clears it
inline constexpr uint32_t kEventPayload = 0x008;
inline constexpr uint32_t kEventPayloadSize = 256;
inline constexpr uint32_t kEventTail = 0x108;
inline constexpr uint32_t kEventMailboxSize = 272;

// Command block (the host writes, the DSP answers).
inline constexpr uint32_t kCommandBlock = 0x110;
inline constexpr uint32_t kCommandWord = 0x110;  // command in bits 0-23, sequence in 24-31
inline constexpr uint32_t kCommandLength = 0x114;
inline constexpr uint32_t kCommandParameters = 0x118;  // the reply starts here too
inline constexpr uint32_t kCommandBlockSize = 520;
inline constexpr uint32_t kMaxCommandParameters = 512;
inline constexpr uint32_t kCommandNumberMask = 0x00FFFFFF;

// Shared values in external memory.
inline constexpr uint32_t kDspStatusWord = 0x80000000;
inline constexpr uint32_t kSharedModelCode = 0x8000021C;
inline constexpr uint32_t kSharedBoardVariant = 0x80000220;
inline constexpr uint32_t kSharedTraceControl = 0x8000022C;

// Register bits of the host-DSP handshake.
inline constexpr uint32_t kHostDspHold = 0x01;           // kHostDspControl bit 0
inline constexpr uint32_t kHostDspInterrupt = 0x02;      // kHostDspControl bit 1: start, then doorbell
inline constexpr uint32_t kDspResetRelease = 0x04;       // kDspReset bit 2
inline constexpr uint32_t kHostInterruptPending = 0x08;  // kPciInterruptStatus bit 3

// Commands.
enum Command : uint32_t {
    CMD_CAPTURE = 0x00000001,
    CMD_GET_TRACE_CONTROL = 0x00000002,
    CMD_SET_SURFACE = 0x00000003,
    CMD_SET_INPUT = 0x00000008,
    CMD_SET_PIPE_PARAMS = 0x00000009,
    CMD_PERIPHERAL = 0x0000000B,
    CMD_SET_DEST_CONTAINER = 0x0000000C,
    CMD_SET_DEST_ENTRY = 0x0000000D,
    CMD_RELEASE_SURFACE = 0x00000010,
    CMD_SET_TIME = 0x00000011,
    CMD_SET_SOURCE_DEST = 0x00000012,
    CMD_SET_RELAY = 0x00000017,
    CMD_READ_TRIGGER_INPUTS = 0x0000001C,
    CMD_GET_VIDEO_STATUS = 0x0000001D,
    CMD_BOARD_REGISTER = 0x00000020,
    CMD_EDID = 0x0000002E,
    CMD_SYNC_SETUP = 0x0000002F,
    CMD_SYNC_ENABLE = 0x00000030,
    CMD_SYNC_QUERY = 0x00000031,
    CMD_SCALER_COLUMN_MASK = 0x00000034,
    CMD_SCALER_LINE_MASK = 0x00000035,
    CMD_SCALER_RESET = 0x00000037,
    CMD_CL_STATUS = 0x00000038,
    CMD_HD_INPUT_STATUS = 0x0000003B,
    CMD_HD_SET_INPUT = 0x0000003C,
    CMD_GET_CAPTURE_STATE = 0x0000003F,
    CMD_ALLOC_PAGED_BUFFER = 0x00010001,
    CMD_SETUP_PAGES = 0x00010003,
    CMD_ALLOC_FLAT_BUFFER = 0x00010006,
    CMD_ALLOC_PAGE_TABLE = 0x00010008,
    CMD_FREE_PAGE_TABLE = 0x00010009,
    CMD_SET_PAGE_TABLE = 0x0001000A,
    CMD_PING = 0x00020001,
    CMD_SERIAL_SETUP = 0x00020002,
    CMD_SERIAL_SEND = 0x00020003,
    CMD_SERIAL_RECEIVE = 0x00020004,
    CMD_SET_TRIGGER_ALT = 0x00020005,
    CMD_DETECT_SIGNAL = 0x00020007,
    CMD_SET_TRIGGER = 0x00020008,
    CMD_GET_TRIGGER_STATE = 0x00020009,
    CMD_GET_TRIGGER_CAPS = 0x0002000A,
    CMD_GET_TRIGGER_COUNT = 0x0002000B,
    CMD_GET_TICK_RATE = 0x0002000D,
    CMD_SET_ADJUSTMENT = 0x0002000F,
    CMD_GET_ADJUSTMENT = 0x00020010,
    CMD_SHUTDOWN = 0x00020011,
    CMD_PROGRAM_FPGA = 0x00020012,
    CMD_HDCP = 0x00020015,
    CMD_SCALER_QUERY = 0x00020016,
    CMD_HD_WINDOW = 0x00020017,
    CMD_GET_VIDSTAT = 0x00020018,
    CMD_ALLOC_AUX_BUFFER_HD = 0x00020101,
    CMD_HD_IDENTITY = 0x00020102,
    CMD_AUDIO_SET_SURFACE = 0x00020103,
    CMD_UNLOCK_DEST = 0x00020104,
    CMD_ALLOC_AUX_BUFFER = 0x00020201,
};

// The peripheral register transfer block of CMD_PERIPHERAL (256 bytes).
struct PeripheralBlock {
    uint32_t direction;  // 0 write, 1 read
    uint32_t bus;
    uint32_t reg;
    uint32_t count;  // 16-bit data words
    uint16_t data[120];
};
static_assert(sizeof(PeripheralBlock) == 256);

// Events.
enum Event : uint32_t {
    EVT_FRAME_DONE = 1,
    EVT_TRIGGER = 2,
    EVT_CPLD_DONE = 3,
    EVT_MODEL = 5,
    EVT_UNLOCK_DEST = 6,
};

}  // namespace korvo::wire
