// The serial EEPROM behind the DSP's PCI EEPROM registers, driven the way a host
// drives it: through the mapped register window, or through register requests.
#include "device_client.h"
#include "emulator_process.h"
#include "host_registers.h"

#include <korvo_wire/dsp_space.h>
#include <korvo_wire/requests.h>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using namespace wire;

// The enable pattern that WriteEepromWord writes before a write; in the cases below only this
// value lets a write be stored, while 384 and 0 leave the word unchanged.
constexpr uint32_t kWriteEnable = 768;

// Sends the 64-bit map request with empty input and room for a WindowMapping64 reply, then wraps
// the register window's address; a refusal throws, so a test fails at once instead of reading
// through a bad address.
MappedRegisters MapRegisters(DeviceClient &client) {
    ClientReply reply = client.Call(IOCTL_DM642_MAP_WINDOWS64, std::span<const uint8_t>{}, sizeof(WindowMapping64));
    if (reply.error != kErrorSuccess) throw std::runtime_error("MAP_WINDOWS64 refused");
    return MappedRegisters(reply.As<WindowMapping64>().registerWindow);
}

// Each --eeprom option sets one word as board:word=value, so board 1 reads 0x55AA at word 40 while
// the neighbouring word 41 stays 0; the serial low word of each board equals its index.
TEST(Eeprom, IdentityWordsReadThroughTheMappedWindow) {
    RunningEmulator emulator(
        {"--boards", "alder:2,cedar:1,birchhd:3", "--eeprom", "2:17=9", "--eeprom", "1:40=0x55AA"});
    struct Word {
        unsigned board;
        uint32_t word;
        uint16_t value;
    };
    const Word cases[] = {
        {0, eeprom::kModelCode, 1},       {0, eeprom::kVariant, 2},  {0, eeprom::kSerialLow, 0},
        {0, eeprom::kSerialHigh, 0x4B56}, {0, eeprom::kRevision, 3}, {1, eeprom::kModelCode, 3},
        {1, eeprom::kSerialLow, 1},       {1, 40, 0x55AA},           {1, 41, 0},
        {2, eeprom::kModelCode, 4},       {2, eeprom::kVariant, 9},  {2, eeprom::kSerialLow, 2},
    };
    for (const Word &expected : cases) {
        // Each case opens its own connection to board dm642-N and maps its window afresh.
        DeviceClient client(emulator.EndpointPath("dm642-" + std::to_string(expected.board)));
        MappedRegisters registers = MapRegisters(client);
        // ReadEepromWord yields an empty optional when the board never finishes, and that also
        // fails this comparison.
        EXPECT_EQ(ReadEepromWord(registers, expected.word), expected.value)
            << "board " << expected.board << " word " << expected.word;
    }
}

TEST(Eeprom, ReportsTheSizeCodeOfA256WordPart) {
    RunningEmulator emulator({"--boards", "birch:1"});
    DeviceClient client(emulator.EndpointPath("dm642-0"));
    MappedRegisters registers = MapRegisters(client);
    EXPECT_TRUE(registers.Read(reg::kPciStatus) & reg::kPciStatusEepromReady);
    // Bits 3 to 5 of the control register hold the size code; for this 256-word part that code is
    // 4.
    EXPECT_EQ((registers.Read(reg::kEepromControl) >> 3) & 7, 4u);
}

TEST(Eeprom, OnlyTheUpperHalfIsWritableAndOnlyOnceEnabled) {
    struct WriteCase {
        uint32_t pattern;
        uint32_t word;
        bool stored;
    };
    // Only words 128 to 255, with kWriteEnable, are expected to be stored; word 127, the model
    // code word and writes with other patterns keep their earlier value.
    const WriteCase cases[] = {
        {kWriteEnable, 128, true},
        {kWriteEnable, 200, true},
        {kWriteEnable, 255, true},
        {kWriteEnable, 127, false},
        {kWriteEnable, eeprom::kModelCode, false},
        {384, 130, false},  // the pattern of another part size
        {0, 131, false},
    };
    RunningEmulator emulator({"--boards", "alder:1"});
    DeviceClient client(emulator.EndpointPath("dm642-0"));
    MappedRegisters registers = MapRegisters(client);
    uint16_t value = 0x1000;
    for (const WriteCase &write : cases) {
        // Each write uses a new value (0x1001, 0x1002, and so on), so a stored word can never
        // match an earlier one by chance.
        ++value;
        uint16_t before = ReadEepromWord(registers, write.word).value();
        // This only asserts that every step finished; whether the value was stored is decided by
        // the read-back below.
        ASSERT_TRUE(WriteEepromWord(registers, write.word, value, write.pattern)) << write.word;
        uint16_t expected = write.stored ? value : before;
        EXPECT_EQ(ReadEepromWord(registers, write.word), expected) << write.word << " pattern " << write.pattern;
        char hex[8];
        // ctl prints the word as 0x followed by four lower-case hex digits, for example 0x1001 for
        // the first case; the 8-byte buffer holds those six characters and the terminator.
        std::snprintf(hex, sizeof hex, "0x%04x", expected);
        EXPECT_EQ(emulator.Ctl({"eeprom", "0", std::to_string(write.word)}).out, std::string(hex) + "\n");
    }
}

TEST(Eeprom, RequestPathOfThe32BitDriver) {
    // With --no-map every access travels as a register request; word 150 lies in the writable
    // upper half.
    RunningEmulator emulator({"--boards", "cedar:2", "--driver", "32", "--no-map"});
    DeviceClient client(emulator.EndpointPath("dm642-0"));
    RequestRegisters registers(client);
    EXPECT_EQ(ReadEepromWord(registers, eeprom::kModelCode), 3);
    EXPECT_EQ(ReadEepromWord(registers, eeprom::kVariant), 2);
    ASSERT_TRUE(WriteEepromWord(registers, 150, 0xCAFE, kWriteEnable));
    EXPECT_EQ(ReadEepromWord(registers, 150), 0xCAFE);
}

}  // namespace
}  // namespace korvo::test
