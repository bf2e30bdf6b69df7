/*
 * Gives a host two ways to reach the board's registers behind one interface, and runs the EEPROM
 * procedures over either of them. MappedRegisters reads and writes words straight in the mapped
 * register window. After each write it also bumps the doorbell sequence and, if someone sleeps on
 * it, wakes one futex waiter. RequestRegisters sends each access as a read-register or
 * write-register request and throws when the board refuses. The EEPROM procedures wait for the
 * ready bit, set the address, data and control registers, then poll the done bit, so they behave
 * the same over both kinds of access.
 */
#include "host_registers.h"

#include "emulator_process.h"

#include <korvo_wire/dsp_space.h>
#include <korvo_wire/endpoint.h>
#include <korvo_wire/requests.h>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>

namespace korvo::test {

using namespace wire;

uint32_t MappedRegisters::Read(uint32_t address) {
    // The address must lie at or above kRegisterBase and inside the window; atomic_ref keeps each
    // access a whole 32-bit word while the emulator touches the same memory.
    return std::atomic_ref(*reinterpret_cast<uint32_t *>(window_ + (address - kRegisterBase))).load();
}

void MappedRegisters::Write(uint32_t address, uint32_t value) {
    std::atomic_ref(*reinterpret_cast<uint32_t *>(window_ + (address - kRegisterBase))).store(value);
    // The sequence is bumped after the value is stored, so a woken waiter finds the new value; the
    // futex syscall is skipped when the sleeper count is zero.
    auto *doorbell = reinterpret_cast<RegisterDoorbell *>(window_ + kRegisterDoorbellOffset);
    std::atomic_ref(doorbell->sequence).fetch_add(1);
    if (std::atomic_ref(doorbell->sleepers).load() != 0)
        syscall(SYS_futex, &doorbell->sequence, FUTEX_WAKE, 1, nullptr, nullptr, 0);
}

uint32_t RequestRegisters::Read(uint32_t address) {
    ClientReply reply = client_.Call(IOCTL_DM642_READ_REGISTER, RegisterRequest{address, 0}, sizeof(RegisterRequest));
    if (reply.error != kErrorSuccess) throw std::runtime_error("register read refused");
    return reply.As<RegisterRequest>().value;
}

void RequestRegisters::Write(uint32_t address, uint32_t value) {
    ClientReply reply =
        client_.Call(IOCTL_DM642_WRITE_REGISTER, RegisterRequest{address, value}, sizeof(RegisterRequest));
    if (reply.error != kErrorSuccess) throw std::runtime_error("register write refused");
}

namespace {

bool WaitForDone(RegisterAccess &registers) {
    return WaitUntil([&] { return (registers.Read(reg::kEepromControl) & reg::kEepromDone) != 0; });
}

bool WaitForReady(RegisterAccess &registers) {
    return WaitUntil([&] { return (registers.Read(reg::kPciStatus) & reg::kPciStatusEepromReady) != 0; });
}

}  // namespace

std::optional<uint16_t> ReadEepromWord(RegisterAccess &registers, uint32_t word) {
    if (!WaitForReady(registers)) return std::nullopt;
    registers.Write(reg::kEepromAddress, word);
    // The address has to be written before the read command, because the command acts on whatever
    // the address register holds at that moment.
    registers.Write(reg::kEepromControl, reg::kEepromCommandRead);
    if (!WaitForDone(registers)) return std::nullopt;
    return static_cast<uint16_t>(registers.Read(reg::kEepromData));
}

bool WriteEepromWord(RegisterAccess &registers, uint32_t word, uint16_t value, uint32_t pattern) {
    if (!WaitForReady(registers)) return false;
    // The enable step puts the pattern where an address would go and issues control 0; the board
    // must report done before the real write is set up.
    registers.Write(reg::kEepromAddress, pattern);
    registers.Write(reg::kEepromControl, 0);
    if (!WaitForDone(registers)) return false;
    registers.Write(reg::kEepromAddress, word);
    registers.Write(reg::kEepromData, value);
    registers.Write(reg::kEepromControl, reg::kEepromCommandWrite);
    // True only means every step finished; whether the part stored the word is checked by reading
    // it back.
    return WaitForDone(registers);
}

}  // namespace korvo::test
