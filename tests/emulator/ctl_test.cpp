// The control interface as `korvo-emulator ctl` shows it.
#include "emulator_process.h"

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

// Boards are listed in command-line order as index, kind and variant.
TEST(Ctl, BoardsListsNumberKindAndVariantInOrder) {
    RunningEmulator emulator({"--boards", "alder:2,cedar:1,birch:5,birchhd:3"});
    Finished boards = emulator.Ctl({"boards"});
    EXPECT_EQ(boards.exitCode, 0);
    EXPECT_EQ(boards.out, "0 alder 2\n1 cedar 1\n2 birch 5\n3 birchhd 3\n");
}

// On success out must equal standard output exactly; on failure it need only appear in standard
// error.
struct CtlCase {
    std::vector<std::string> arguments;
    int exitCode;
    std::string out;  // standard output, or a part of standard error when failing
};

TEST(Ctl, CommandsAnswerFromTheBoards) {
    // These overrides set board 1 word 5 to 0, board 2 word 200 to 0xBEEF and board 0 word 18 to
    // 12. The cases read back 0x0000, 0xbeef (word 0xC8 is 200, so word numbers take hex) and
    // 0x000c; the other words show each board's own contents.
    RunningEmulator emulator({"--boards", "alder:2,cedar:1,birchhd:3", "--eeprom", "1:5=0", "--eeprom", "2:200=0xBEEF",
                              "--eeprom", "0:18=12"});
    // A command the emulator refuses exits 1, while a missing command is a usage error with exit
    // 2; board 3 is refused because only boards 0 to 2 exist.
    const CtlCase cases[] = {
        {{"eeprom", "0", "5"}, 0, "0x0001\n"},
        {{"eeprom", "0", "17"}, 0, "0x0002\n"},
        {{"eeprom", "2", "5"}, 0, "0x0004\n"},
        {{"eeprom", "2", "15"}, 0, "0x0002\n"},
        {{"eeprom", "2", "16"}, 0, "0x4b56\n"},
        {{"eeprom", "1", "18"}, 0, "0x0003\n"},
        {{"eeprom", "0", "18"}, 0, "0x000c\n"},
        {{"eeprom", "1", "5"}, 0, "0x0000\n"},
        {{"eeprom", "2", "0xC8"}, 0, "0xbeef\n"},
        {{"pci", "0"}, 0, "0x00002810\n"},
        {{"pci", "2"}, 0, "0x00002810\n"},
        {{"interrupt", "1"}, 0, "0\n"},
        {{"pci", "3"}, 1, "bad board number '3'"},
        {{"eeprom", "0", "256"}, 1, "bad EEPROM word '256'"},
        {{"eeprom", "0"}, 1, "usage: eeprom BOARD WORD"},
        {{"reboot"}, 1, "unknown command 'reboot'"},
        {{}, 2, "usage"},
    };
    for (const CtlCase &ctl : cases) {
        std::string shown = ::testing::PrintToString(ctl.arguments);
        Finished finished = emulator.Ctl(ctl.arguments);
        EXPECT_EQ(finished.exitCode, ctl.exitCode) << shown;
        if (ctl.exitCode == 0)
            EXPECT_EQ(finished.out, ctl.out) << shown;
        else
            EXPECT_NE(finished.err.find(ctl.out), std::string::npos) << shown << " said: " << finished.err;
    }
}

// Without a running emulator ctl exits 1 and names the directory it looked in.
TEST(Ctl, NoEmulatorRunningIsAnError) {
    TempDir dir;
    Finished finished = RunEmulator({"ctl", "boards"}, dir.Path());
    EXPECT_EQ(finished.exitCode, 1);
    EXPECT_NE(finished.err.find("no emulator is running on " + dir.Path()), std::string::npos) << finished.err;
}

}  // namespace
}  // namespace korvo::test
