// Boards of an emulated machine: found, counted and identified through the exports.
#include "emulator_process.h"

#include <korvo/korvo.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using korvo::test::RunningEmulator;

// Collects every record kvEnumDevices hands out, starting from a cursor of 0 and stopping at the
// first nonzero return. The one record is reused and copied into the vector on each success, so an
// empty machine gives an empty vector.
std::vector<KvDeviceRecord> EnumerateAll() {
    std::vector<KvDeviceRecord> records;
    int cursor = 0;
    KvDeviceRecord record{};
    while (kvEnumDevices(&cursor, &record) == 0) records.push_back(record);
    return records;
}

// Each entry of --boards is model:variant, one per board, so this machine has five boards, two of
// them Alder.
TEST(Boards, EnumerationCountsTheBoardsOfEachModel) {
    RunningEmulator emulator({"--boards", "alder:2,alder:4,cedar:1,birch:5,birchhd:3"});
    auto records = EnumerateAll();
    // One record per model, not per board, and the records come in the order Alder, Birch, Cedar,
    // Birch HD rather than the order the boards were listed in.
    ASSERT_EQ(records.size(), 4u);
    // Two alder entries give a count of 2, while each other model has one board.
    EXPECT_EQ(records[0].boardCount, 2u);  // Alder
    EXPECT_EQ(records[1].boardCount, 1u);  // Birch
    EXPECT_EQ(records[2].boardCount, 1u);  // Cedar
    EXPECT_EQ(records[3].boardCount, 1u);  // Birch HD
}

// One board as the test expects to find it: its model GUID, its index among boards of that model,
// model code, variant, name and its position in the --boards list, which is the number the
// emulator's eeprom command takes.
struct Expected {
    const GUID *type;
    int index;
    uint32_t modelCode;
    uint32_t variant;
    const char16_t *name;
    int boardNumber;
};

TEST(Boards, HardwareInfoComesFromEachBoardsEeprom) {
    // Board 3 is birch:5. Its EEPROM words 15, 16 and 18 are set here and read back through the
    // library at the end of the test.
    RunningEmulator emulator({"--boards", "alder:2,alder:4,cedar:1,birch:5,birchhd:3", "--eeprom", "3:15=0x1234",
                              "--eeprom", "3:16=0xABCD", "--eeprom", "3:18=7"});
    const Expected boards[] = {
        {&KVDEVICE_ALDER, 0, 1, 2, u"Alder", 0},      {&KVDEVICE_ALDER, 1, 1, 4, u"Alder", 1},
        {&KVDEVICE_CEDAR, 0, 3, 1, u"Cedar", 2},      {&KVDEVICE_BIRCH, 0, 2, 5, u"Birch", 3},
        {&KVDEVICE_BIRCHHD, 0, 4, 3, u"Birch HD", 4},
    };
    for (const Expected &board : boards) {
        SCOPED_TRACE(board.boardNumber);
        KvHardwareInfo info{};
        // Unlike kvGetHardwareInfo, this call fills in size itself, and the next line checks it.
        ASSERT_EQ(kvQueryHardwareInfo(board.type, board.index, &info), 0);
        EXPECT_EQ(info.size, uint32_t(KV_HARDWARE_INFO_SIZE));
        EXPECT_EQ(info.modelCode, board.modelCode);
        EXPECT_EQ(info.boardVariant, board.variant);
        EXPECT_EQ(std::u16string(info.modelName), board.name);
        // The emulator answers in text; stoul with base 0 accepts both 0x-prefixed and decimal
        // words.
        std::string word = emulator.Ctl({"eeprom", std::to_string(board.boardNumber), "15"}).out;
        uint32_t low = std::stoul(word, nullptr, 0);
        uint32_t high = std::stoul(emulator.Ctl({"eeprom", std::to_string(board.boardNumber), "16"}).out, nullptr, 0);
        uint32_t revision =
            std::stoul(emulator.Ctl({"eeprom", std::to_string(board.boardNumber), "18"}).out, nullptr, 0);
        // Word 15 is the low half and word 16 the high half. For board 3: 0x1234 | 0xABCD << 16 =
        // 0xABCD1234.
        EXPECT_EQ(info.serialNumber, low | high << 16);
        EXPECT_EQ(info.revision, revision);
    }
    KvHardwareInfo info{};
    EXPECT_EQ(kvQueryHardwareInfo(&KVDEVICE_BIRCH, 0, &info), 0);
    EXPECT_EQ(info.serialNumber, 0xABCD1234u);
    EXPECT_EQ(info.revision, 7u);
    // A model index past the model's count gives -1, as does a null model below.
    EXPECT_EQ(kvQueryHardwareInfo(&KVDEVICE_CEDAR, 1, &info), -1);  // only one Cedar
    EXPECT_EQ(kvQueryHardwareInfo(nullptr, 0, &info), -1);
}

TEST(Boards, ABoardWithoutModelCodeCountsForNoModelButIsNumberedForAll) {
    // Board 1, the birch:5 board, gets EEPROM word 5 set to 0, and the counts below then leave it
    // out of every model.
    RunningEmulator emulator({"--boards", "alder:2,birch:5,cedar:1", "--eeprom", "1:5=0"});
    auto records = EnumerateAll();
    ASSERT_EQ(records.size(), 4u);
    // Alder, Birch and Cedar counts: the cleared board drops Alder from 2 to 1 and Birch to 0.
    EXPECT_EQ(records[0].boardCount, 1u);
    EXPECT_EQ(records[1].boardCount, 0u);
    EXPECT_EQ(records[2].boardCount, 1u);
    // Board 1 is the second Alder, the first Birch and the first Cedar.
    KvHardwareInfo info{};
    ASSERT_EQ(kvQueryHardwareInfo(&KVDEVICE_ALDER, 1, &info), 0);
    EXPECT_EQ(info.boardVariant, 5u);
    // The model code reported is that of the model queried, not one read from the cleared board.
    EXPECT_EQ(info.modelCode, 1u);  // the model asked for
    ASSERT_EQ(kvQueryHardwareInfo(&KVDEVICE_BIRCH, 0, &info), 0);
    EXPECT_EQ(info.boardVariant, 5u);
    ASSERT_EQ(kvQueryHardwareInfo(&KVDEVICE_CEDAR, 0, &info), 0);
    EXPECT_EQ(info.boardVariant, 5u);
    // Cedar index 1 reaches the real cedar:1 board, since the cleared board took index 0.
    ASSERT_EQ(kvQueryHardwareInfo(&KVDEVICE_CEDAR, 1, &info), 0);
    EXPECT_EQ(info.boardVariant, 1u);
}

TEST(Boards, AnyPicksTheFirstModelWithABoard) {
    RunningEmulator emulator({"--boards", "cedar:1,birchhd:3"});
    KvHardwareInfo info{};
    // With no Alder present, KVDEVICE_ANY index 0 lands on the Cedar, the first model in
    // enumeration order that has a board.
    ASSERT_EQ(kvQueryHardwareInfo(&KVDEVICE_ANY, 0, &info), 0);
    EXPECT_EQ(std::u16string(info.modelName), u"Cedar");
}

TEST(Boards, ABoardThatIsNotThereDoesNotOpen) {
    RunningEmulator emulator({"--boards", "alder:2,cedar:1"});
    // There is only one Alder, so index 1 does not exist and the open returns the zero handle;
    // there is no Birch at all.
    EXPECT_EQ(kvOpenDevice(&KVDEVICE_ALDER, 1), 0u);
    EXPECT_EQ(kvOpenDevice(&KVDEVICE_BIRCH, 0), 0u);
    KvHandle any = kvOpenDevice(&KVDEVICE_ANY, 0);
    ASSERT_NE(any, 0u);
    KvHardwareInfo info{};
    // The caller fills in size before calling kvGetHardwareInfo.
    info.size = KV_HARDWARE_INFO_SIZE;
    ASSERT_EQ(kvGetHardwareInfo(any, &info), 0);
    EXPECT_EQ(info.modelCode, 1u);
    EXPECT_EQ(kvCloseDevice(any), 0);
}

// Four forked children share the one emulator. Each does five rounds of enumeration and query and
// reports only through its exit code, which the parent checks.
TEST(Boards, SeveralProcessesUseOneEmulatorAtOnce) {
    RunningEmulator emulator({"--boards", "alder:2,birch:5,cedar:1"});
    constexpr int kProcesses = 4;
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
        pid_t child = fork();
        if (child == 0) {
            bool ok = true;
            for (int round = 0; round < 5 && ok; ++round) {
                auto records = EnumerateAll();
                KvHardwareInfo info{};
                ok = records.size() == 4 && records[0].boardCount == 1 && records[1].boardCount == 1 &&
                     kvQueryHardwareInfo(&KVDEVICE_BIRCH, 0, &info) == 0 && info.boardVariant == 5;
            }
            // _exit leaves the child without running the parent's exit handlers or test teardown.
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

}  // namespace
