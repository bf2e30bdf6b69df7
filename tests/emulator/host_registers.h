// Register access as a host has it: through the mapped register window (with the
// doorbell rung after each write) or through the 32-bit driver's requests; and the
// EEPROM procedures a host runs over either.
#pragma once

#include "device_client.h"

#include <cstdint>
#include <optional>

namespace korvo::test {

class RegisterAccess {
public:
    virtual ~RegisterAccess() = default;
    virtual uint32_t Read(uint32_t address) = 0;
    virtual void Write(uint32_t address, uint32_t value) = 0;
};

class MappedRegisters final : public RegisterAccess {
public:
    explicit MappedRegisters(uint64_t windowAddress) : window_(reinterpret_cast<uint8_t *>(windowAddress)) {}
    uint32_t Read(uint32_t address) override;
    void Write(uint32_t address, uint32_t value) override;

private:
    uint8_t *window_;
};

class RequestRegisters final : public RegisterAccess {
public:
    explicit RequestRegisters(DeviceClient &client) : client_(client) {}
    uint32_t Read(uint32_t address) override;
    void Write(uint32_t address, uint32_t value) override;

private:
    DeviceClient &client_;
};

// The host's EEPROM read; empty when the board never finishes.
std::optional<uint16_t> ReadEepromWord(RegisterAccess &registers, uint32_t word);

// The host's EEPROM write of absolute word `word`, enabling with `pattern` first.
// False when the board never finishes a step.
bool WriteEepromWord(RegisterAccess &registers, uint32_t word, uint16_t value, uint32_t pattern);

}  // namespace korvo::test
