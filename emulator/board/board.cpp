/*
 * Builds one emulated board and wires its parts together: the register and DSP shared memory, the
 * EEPROM contents, the event registry, the DSP and a doorbell watcher. Host register writes reach
 * ProcessRegisterWrites either through WriteRegister or through the watcher's ring callback. Each
 * pass sets the EEPROM ready bit again, serves a pending EEPROM command under hardwareMutex_, lets
 * the DSP react, then notifies the host. Interrupt signals are deferred to the watcher's thread,
 * which ExpectRing wakes.
 */
#include "board/board.h"

#include "board/eeprom_port.h"

#include <korvo_wire/dsp_space.h>
#include <korvo_wire/requests.h>

#include <sys/random.h>

#include <cstring>

namespace korvo::emulator {
namespace {

constexpr uint32_t kSerialBase = 0x4B560000;
constexpr uint16_t kRevision = 3;

Eeprom::Words EepromContents(unsigned number, const BoardSpec &spec, std::span<const EepromOverride> overrides) {
    Eeprom::Words words{};
    // Serials count up from the base by board number: board 2 gets 0x4B560002, stored as low word
    // 0x0002 and high word 0x4B56.
    uint32_t serial = kSerialBase + number;
    words[wire::eeprom::kModelCode] = spec.kind.modelCode;
    words[wire::eeprom::kVariant] = spec.variant;
    words[wire::eeprom::kSerialLow] = static_cast<uint16_t>(serial);
    words[wire::eeprom::kSerialHigh] = static_cast<uint16_t>(serial >> 16);
    words[wire::eeprom::kRevision] = kRevision;
    // Entries for other board numbers are skipped; a later entry for the same word replaces an
    // earlier one.
    for (const EepromOverride &entry : overrides)
        if (entry.board == number) words[entry.word] = entry.value;
    return words;
}

// The register window with its power-on values: EEPROM interface ready and idle.
SharedMemory MakeRegisterMemory(unsigned number) {
    SharedMemory memory("korvo-registers-" + std::to_string(number), wire::kRegisterWindowSize);
    auto set = [&memory](uint32_t address, uint32_t value) {
        // The window starts at kRegisterBase, so a register's offset in the shared memory is its
        // address minus that base.
        memory.WriteAt(address - wire::kRegisterBase, &value, sizeof value);
    };
    set(wire::reg::kPciStatus, wire::reg::kPciStatusEepromReady);
    set(wire::reg::kEepromControl, EepromIdleControl());
    return memory;
}

// A number no earlier start of the board had: what processes keep about the board (who
// uses it, who loaded its program) belongs to one start of it.
NamedValue BootId() {
    uint64_t id = 0;
    // Repeats the call until getrandom fills all eight bytes.
    while (getrandom(&id, sizeof id, 0) != sizeof id) {}
    NamedValue value{wire::kValueTypeQword, std::vector<uint8_t>(sizeof id)};
    std::memcpy(value.data.data(), &id, sizeof id);
    return value;
}

}  // namespace

// Member order matters here: dsp_ reads the model and variant from eeprom_, which is built before
// it, and watcher_ is built last because its thread starts at once and calls
// ProcessRegisterWrites.
Board::Board(unsigned number, const BoardSpec &spec, std::span<const EepromOverride> eeprom,
             std::span<const BusBuffer> commonBuffers, TimerTicker &ticker, const HostMemory &host,
             const ProgramSettings &program)
    : number_(number),
      spec_(spec),
      registerMemory_(MakeRegisterMemory(number)),
      dspMemory_("korvo-dsp-" + std::to_string(number), wire::kDspMemoryObjectSize),
      commonBuffers_(commonBuffers),
      registers_(registerMemory_),
      eeprom_(EepromContents(number, spec, eeprom)),
      dsp_(registers_, dspMemory_, events_, ticker, host,
           {eeprom_.Read(wire::eeprom::kModelCode), eeprom_.Read(wire::eeprom::kVariant)}, number, program),
      watcher_(
          number, registers_, [this] { ProcessRegisterWrites(); }, [this] { events_.SignalRaised(); }) {
    values_.Set(wire::kBootIdValueName, BootId());
    // From here on, Raise leaves its signals waiting and wakes the watcher, whose onExpect
    // callback runs SignalRaised.
    events_.DeferSignals([this] { watcher_.ExpectRing(); });
}

// DeferSignals waits for a running hook, so no Raise calls into the watcher once it starts being
// destroyed.
Board::~Board() { events_.DeferSignals(nullptr); }  // before the watcher goes

void Board::WriteRegister(uint32_t address, uint32_t value) {
    registers_.Write(address, value);
    ProcessRegisterWrites();
}

void Board::ProcessRegisterWrites() {
    {
        std::lock_guard lock(hardwareMutex_);
        // The ready bit is set on every pass, whatever the host wrote to the status register.
        registers_.Write(wire::reg::kPciStatus,
                         registers_.Read(wire::reg::kPciStatus) | wire::reg::kPciStatusEepromReady);
        ServiceEepromPort(registers_, eeprom_);
    }
    dsp_.Service();
    registers_.NotifyHost();
}

uint16_t Board::EepromWord(uint32_t word) {
    // Takes the same mutex as the EEPROM port, so a read never overlaps a command being served.
    std::lock_guard lock(hardwareMutex_);
    return eeprom_.Read(word);
}

}  // namespace korvo::emulator
