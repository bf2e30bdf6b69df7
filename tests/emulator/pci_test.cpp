// PCI configuration space as the board device and the legacy memory device see it.
#include "device_client.h"
#include "emulator_process.h"

#include <korvo_wire/dsp_space.h>
#include <korvo_wire/requests.h>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using namespace wire;

ClientReply ReadPci(DeviceClient &board, uint32_t bus, uint32_t device, uint32_t function, uint32_t reg) {
    // Sends the register address with a zero value and asks for a reply the size of the record,
    // whose value field holds what was read.
    return board.Call(IOCTL_DM642_READ_PCI_CONFIG, PciConfigRecord{bus, device, function, reg, 0, {}},
                      sizeof(PciConfigRecord));
}

TEST(Pci, AScanFindsEachBoardsBridgeWithItsDspBehind) {
    // Two boards give two bridge/DSP pairs: in the table below, bridges are on buses 2 and 4, each
    // with its DSP on the next bus.
    RunningEmulator emulator({"--boards", "alder:1,cedar:1"});
    DeviceClient board(emulator.EndpointPath("dm642-0"));
    struct Slot {
        uint32_t bus, device, function, reg, value;
    };
    // Addresses where nothing is present (bus 1, bus 6, other devices or functions behind a DSP,
    // and the highest valid address) must still succeed and read all ones.
    const Slot cases[] = {
        {0, 0, 0, 0, 0x12378086},
        {0, 28, 0, 0, kXio2000BridgeId},
        {1, 0, 0, 0, 0xFFFFFFFF},
        {2, 0, 0, 0, kXio2000BridgeId},
        {3, 0, 0, 0, kDm642Id},
        {4, 0, 0, 0, kXio2000BridgeId},
        {5, 0, 0, 0, kDm642Id},
        {6, 0, 0, 0, 0xFFFFFFFF},
        {3, 1, 0, 0, 0xFFFFFFFF},
        {3, 0, 1, 0, 0xFFFFFFFF},
        {2, 0, 0, kBridgeDeviceControlRegister, 0x00002810},
        {255, 31, 7, 1023, 0xFFFFFFFF},
    };
    for (const Slot &slot : cases) {
        ClientReply reply = ReadPci(board, slot.bus, slot.device, slot.function, slot.reg);
        ASSERT_EQ(reply.error, kErrorSuccess) << slot.bus << ":" << slot.device;
        EXPECT_EQ(reply.As<PciConfigRecord>().value, slot.value)
            << slot.bus << ":" << slot.device << "." << slot.function;
    }
    // Each record is one step past a limit: bus 255, device 31, function 7 or register 1023. These
    // are refused outright rather than read as empty.
    const Slot outsidePci[] = {{256, 0, 0, 0, 0}, {0, 32, 0, 0, 0}, {0, 0, 8, 0, 0}, {0, 0, 0, 1024, 0}};
    for (const Slot &outside : outsidePci)
        EXPECT_EQ(ReadPci(board, outside.bus, outside.device, outside.function, outside.reg).error,
                  kErrorInvalidParameter);
}

TEST(Pci, WritesChangeRegistersButNotTheIdentity) {
    RunningEmulator emulator({"--boards", "alder:1,birch:2"});
    DeviceClient board(emulator.EndpointPath("dm642-1"));
    DeviceClient legacy(emulator.EndpointPath("korvoDevice0"));

    // Board 1's bridge is on bus 4. Setting bit 0x20 in its control register must show only in
    // that board's `ctl pci` output.
    PciConfigRecord payload{4, 0, 0, kBridgeDeviceControlRegister, 0x00002810 | 0x20, {}};
    EXPECT_EQ(board.Call(IOCTL_DM642_WRITE_PCI_CONFIG, payload, sizeof payload).error, kErrorSuccess);
    EXPECT_EQ(emulator.Ctl({"pci", "1"}).out, "0x00002830\n");
    EXPECT_EQ(emulator.Ctl({"pci", "0"}).out, "0x00002810\n");

    // The legacy device reads the same register through its own record, one word at a time, and
    // sees the value the board device wrote.
    LegacyPciConfigRecord legacyRead{};
    legacyRead.bus = 4;
    legacyRead.reg = kBridgeDeviceControlRegister;
    legacyRead.count = 1;
    ClientReply reply = legacy.Call(IOCTL_MEMDEV_READ_PCI_CONFIG, legacyRead, sizeof legacyRead);
    ASSERT_EQ(reply.error, kErrorSuccess);
    EXPECT_EQ(reply.As<LegacyPciConfigRecord>().data[0], 0x00002830u);

    LegacyPciConfigRecord legacyWrite = legacyRead;
    // Bus 2 belongs to board 0's bridge, so the legacy device can write either board's registers.
    legacyWrite.bus = 2;
    legacyWrite.data[0] = 0x00002850;
    EXPECT_EQ(legacy.Call(IOCTL_MEMDEV_WRITE_PCI_CONFIG, legacyWrite, sizeof legacyWrite).error, kErrorSuccess);
    EXPECT_EQ(emulator.Ctl({"pci", "0"}).out, "0x00002850\n");

    // Only single-word transfers are accepted; a count of 2 is refused.
    legacyWrite.count = 2;
    EXPECT_EQ(legacy.Call(IOCTL_MEMDEV_WRITE_PCI_CONFIG, legacyWrite, sizeof legacyWrite).error,
              kErrorInvalidParameter);

    // A write to the DSP's identity register is reported as a success but leaves the ID unchanged.
    PciConfigRecord identity{5, 0, 0, 0, 0x12345678, {}};
    EXPECT_EQ(board.Call(IOCTL_DM642_WRITE_PCI_CONFIG, identity, sizeof identity).error, kErrorSuccess);
    EXPECT_EQ(ReadPci(board, 5, 0, 0, 0).As<PciConfigRecord>().value, kDm642Id);
}

TEST(Pci, The32BitDriverHasNoPciRequests) {
    RunningEmulator emulator({"--boards", "alder:1", "--driver", "32"});
    DeviceClient board(emulator.EndpointPath("dm642-0"));
    // With the 32-bit driver the PCI request is unknown, so it fails with kErrorInvalidFunction
    // rather than kErrorInvalidParameter.
    EXPECT_EQ(ReadPci(board, 0, 0, 0, 0).error, kErrorInvalidFunction);
}

}  // namespace
}  // namespace korvo::test
