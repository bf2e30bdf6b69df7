/*
 * Drives one board's DSP from the host side through the driver's two windows: registers through
 * MappedRegisters, and DSP memory as one shared mapping in which a DSP address is used directly as
 * the offset. Boot holds the DSP, writes a small program whose identity record the board checks,
 * then sets the shared model words and rings to start it. Send writes the whole command block with
 * a rolling sequence in the command word's top byte and rings. Command then waits for the DSP to
 * zero that word and reads the reply from the parameter area. TakeEvent answers a posted event
 * with the handshake word and a doorbell.
 */
#include "dsp_host.h"

#include <korvo_firmware/image_format.h>
#include <korvo_wire/dsp_space.h>
#include <korvo_wire/firmware.h>
#include <korvo_wire/mailbox.h>
#include <korvo_wire/requests.h>

#include <sys/mman.h>

#include <atomic>
#include <cstring>
#include <numeric>
#include <sstream>
#include <stdexcept>

namespace korvo::test {

using namespace wire;

namespace {

// Layout of the test program in DSP memory; the format strings sit 0x100 past the format table.
constexpr uint32_t kTextAddress = 0x00001000;
constexpr uint32_t kTextSize = 0x100;
constexpr uint32_t kBssAddress = 0x00002000;
constexpr uint32_t kBssSize = 0x40;
constexpr uint32_t kCanaryAddress = 0x80001000;
constexpr uint32_t kFormatStrings = DspHost::kFormatTable + 0x100;

std::vector<uint8_t> Bytes(std::span<const uint32_t> words) {
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// A view of the record's own bytes, valid only while the record lives.
template <class Record>
std::span<const uint8_t> BytesOf(const Record &record) {
    return {reinterpret_cast<const uint8_t *>(&record), sizeof record};
}

}  // namespace

// The endpoint for board n is named dm642-n. The window mapping asks for no input and expects a
// WindowMapping64 back with at least two descriptors, the second being DSP memory, which is mapped
// whole. Any failure throws, so a constructed host always has both windows.
DspHost::DspHost(const RunningEmulator &emulator, unsigned board)
    : client_(emulator.EndpointPath("dm642-" + std::to_string(board))) {
    ClientReply mapped = client_.Call(IOCTL_DM642_MAP_WINDOWS64, std::span<const uint8_t>{}, sizeof(WindowMapping64));
    if (mapped.error != kErrorSuccess || mapped.fds.size() < 2) throw std::runtime_error("windows not mapped");
    windows_ = mapped.As<WindowMapping64>();
    registers_ = std::make_unique<MappedRegisters>(windows_.registerWindow);
    void *memory = mmap(nullptr, kDspMemoryObjectSize, PROT_READ | PROT_WRITE, MAP_SHARED, mapped.fds[1], 0);
    if (memory == MAP_FAILED) throw std::runtime_error("DSP memory not mapped");
    memory_ = static_cast<uint8_t *>(memory);
}

// Copying is deleted, so the mapping is unmapped once.
DspHost::~DspHost() { munmap(memory_, kDspMemoryObjectSize); }

// Nothing checks bounds, so address plus length has to lie within the memory object.
std::vector<uint8_t> DspHost::Read(uint32_t address, uint32_t length) {
    return {memory_ + address, memory_ + address + length};
}

void DspHost::Write(uint32_t address, std::span<const uint8_t> bytes) {
    std::memcpy(memory_ + address, bytes.data(), bytes.size());
}

// The atomic load makes each poll see the DSP's latest write; the address has to be four-byte
// aligned for atomic_ref.
uint32_t DspHost::Word(uint32_t address) {
    return std::atomic_ref(*reinterpret_cast<uint32_t *>(memory_ + address)).load();
}

void DspHost::SetWord(uint32_t address, uint32_t value) {
    std::atomic_ref(*reinterpret_cast<uint32_t *>(memory_ + address)).store(value);
}

// The hold bit is set before the reset release is cleared, so the DSP stays stopped while the
// program is written.
void DspHost::Hold() {
    registers_->Write(reg::kHostDspControl, registers_->Read(reg::kHostDspControl) | kHostDspHold);
    registers_->Write(reg::kDspReset, registers_->Read(reg::kDspReset) & ~kDspResetRelease);
}

// The text counts up from 0x31, and its checksum goes into the identity first. A defect is applied
// afterwards, so flipping the last text byte leaves a stale checksum; a good load writes a zeroed
// bss and the right canary, and each defect spoils exactly one of these.
void DspHost::LoadProgram(ProgramDefect defect) {
    std::vector<uint8_t> text(kTextSize);
    std::iota(text.begin(), text.end(), uint8_t{0x31});
    FirmwareIdentity identity{};
    std::memcpy(identity.magic, kFirmwareMagic, sizeof identity.magic);
    identity.textAddress = kTextAddress;
    identity.textSize = kTextSize;
    identity.textChecksum = firmware::Fnv1a(text);
    identity.canaryAddress = kCanaryAddress;
    identity.canaryValue = kCinitCanary;
    identity.bssAddress = kBssAddress;
    identity.bssSize = kBssSize;
    identity.traceFormatTable = kFormatTable;
    identity.traceFormatCount = kTraceFormatCount;
    std::vector<uint8_t> bss(kBssSize);
    uint32_t canary = kCinitCanary;

    switch (defect) {
    case ProgramDefect::kNone: break;
    case ProgramDefect::kMagic: identity.magic[0] = 'X'; break;
    case ProgramDefect::kTextChecksum: text.back() ^= 1; break;
    case ProgramDefect::kCanary:
        canary = 0;  // the auto-initialisation records were not applied
        break;
    case ProgramDefect::kBss: bss[kBssSize / 2] = 1; break;
    }

    std::vector<uint32_t> table;
    std::string strings;
    // Each table entry is the address of its string; strings are packed with a NUL each, so the
    // second starts at kFormatStrings plus the length of the first plus one.
    for (const char *format : kTraceFormats) {
        table.push_back(kFormatStrings + static_cast<uint32_t>(strings.size()));
        strings.append(format).push_back('\0');
    }
    // Pads to a word multiple, for example 13 bytes to 16.
    strings.resize((strings.size() + 3) & ~size_t{3});

    Write(kFirmwareIdentityAddress, BytesOf(identity));
    Write(kTextAddress, text);
    Write(kBssAddress, bss);
    SetWord(kCanaryAddress, canary);
    Write(kFormatTable, Bytes(table));
    Write(kFormatStrings, {reinterpret_cast<const uint8_t *>(strings.data()), strings.size()});
}

// The shared words go in before the doorbell, so the program reads this model when it starts. The
// status is cleared so that Boot's check sees only this start. The doorbell is written directly,
// without Ring's wait.
bool DspHost::Start(uint32_t modelCode, uint32_t variant) {
    SetWord(kSharedModelCode, modelCode);
    SetWord(kSharedBoardVariant, variant);
    SetWord(kDspStatusWord, 0);
    registers_->Write(reg::kHostDspControl, registers_->Read(reg::kHostDspControl) | kHostDspInterrupt);
    // Starting succeeds once the DSP sets the reset-release bit.
    return WaitUntil([&] { return (registers_->Read(reg::kDspReset) & kDspResetRelease) != 0; });
}

bool DspHost::Boot(uint32_t modelCode, uint32_t variant) {
    Hold();
    LoadProgram();
    // Short-circuit: the status word is read only after a successful start.
    return Start(modelCode, variant) && Word(kDspStatusWord) != 0;
}

// A new doorbell waits until the previous host interrupt has been cleared, and throws if it never
// clears.
void DspHost::Ring() {
    if (!WaitUntil([&] { return (registers_->Read(reg::kPciInterruptStatus) & kHostInterruptPending) == 0; }))
        throw std::runtime_error("the host interrupt stays pending");
    registers_->Write(reg::kHostDspControl, registers_->Read(reg::kHostDspControl) | kHostDspInterrupt);
}

// sequence_ is eight bits and wraps from 255 to 0; with sequence 3, command 0x000012 becomes
// 0x03000012, so commands must fit in the low 24 bits. The block holds the word, the parameter
// byte count and the parameters; the whole block is rewritten each time, so words past the
// parameters are zero.
uint32_t DspHost::Send(uint32_t command, std::span<const uint32_t> parameters) {
    uint32_t word = command | (uint32_t{sequence_++} << 24);
    std::vector<uint32_t> block(kCommandBlockSize / 4);
    block[0] = word;
    block[1] = static_cast<uint32_t>(parameters.size() * 4);
    std::ranges::copy(parameters, block.begin() + 2);
    Write(kCommandBlock, Bytes(block));
    Ring();
    return word;
}

// The zeroed command word is the DSP's only signal that the reply is ready; replyWords * 4 bytes
// are then read from the parameter area.
std::optional<std::vector<uint32_t>> DspHost::Command(uint32_t command, std::span<const uint32_t> parameters,
                                                      size_t replyWords) {
    Send(command, parameters);
    if (!WaitUntil([&] { return Word(kCommandWord) == 0; })) return std::nullopt;
    std::vector<uint8_t> bytes = Read(kCommandParameters, static_cast<uint32_t>(replyWords * 4));
    std::vector<uint32_t> reply(replyWords);
    std::memcpy(reply.data(), bytes.data(), bytes.size());
    return reply;
}

// The DSP clears the handshake once it has seen the event taken, and only then can it post the
// next event.
bool DspHost::TakeEvent() {
    SetWord(kEventHandshake, 1);
    Ring();
    return WaitUntil([&] { return Word(kEventHandshake) == 0; });
}

}  // namespace korvo::test
