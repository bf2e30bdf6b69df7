// Several host processes on one emulator at once, each with its own connections.
#include "device_client.h"
#include "emulator_process.h"
#include "host_registers.h"

#include <korvo_wire/dsp_space.h>
#include <korvo_wire/requests.h>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using namespace wire;

constexpr unsigned kBoards = 4;
constexpr int kRounds = 50;

WindowMapping64 MapWindows(DeviceClient &client) {
    return client.Call(IOCTL_DM642_MAP_WINDOWS64, std::span<const uint8_t>{}, sizeof(WindowMapping64))
        .As<WindowMapping64>();
}

// One host process: EEPROM reads through its board's window (the only user of
// that board's EEPROM registers, as the library's board mutex guarantees).
bool ReadsEeprom(const RunningEmulator &emulator, unsigned board) {
    DeviceClient client(emulator.EndpointPath("dm642-" + std::to_string(board)));
    MappedRegisters registers(MapWindows(client).registerWindow);
    for (int round = 0; round < kRounds; ++round)
        if (ReadEepromWord(registers, eeprom::kSerialLow) != board) return false;
    return true;
}

// Another host process on the same board: PCI reads and its own slot of DSP memory.
bool UsesMemoryAndPci(const RunningEmulator &emulator, unsigned board) {
    DeviceClient client(emulator.EndpointPath("dm642-" + std::to_string(board)));
    auto *memory = reinterpret_cast<uint32_t *>(MapWindows(client).memoryWindow);
    for (int round = 0; round < kRounds; ++round) {
        PciConfigRecord dsp{2 * board + 3, 0, 0, 0, 0, {}};
        if (client.Call(IOCTL_DM642_READ_PCI_CONFIG, dsp, sizeof dsp).As<PciConfigRecord>().value != kDm642Id)
            return false;
        memory[round] = 0xB0A00000 + board * 0x100 + static_cast<uint32_t>(round);
    }
    return true;
}

TEST(ManyClients, SeveralProcessesUseOneEmulatorAtOnce) {
    RunningEmulator emulator({"--boards", "alder:1,birch:2,cedar:3,birchhd:4"});
    std::vector<pid_t> children;
    for (unsigned board = 0; board < kBoards; ++board) {
        for (auto work : {ReadsEeprom, UsesMemoryAndPci}) {
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                bool passed = false;
                try {
                    passed = work(emulator, board);
                } catch (...) {}
                _exit(passed ? 0 : 1);
            }
            children.push_back(child);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "host process " << child;
    }

    for (unsigned board = 0; board < kBoards; ++board) {
        DeviceClient client(emulator.EndpointPath("dm642-" + std::to_string(board)));
        auto *memory = reinterpret_cast<uint32_t *>(MapWindows(client).memoryWindow);
        EXPECT_EQ(memory[kRounds - 1], 0xB0A00000 + board * 0x100 + kRounds - 1);
    }
}

}  // namespace
}  // namespace korvo::test
