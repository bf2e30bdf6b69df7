// The viewer's device list over emulated boards: what it lists, in which order and under
// which names, the placeholder, selection, and opening one device.
#include "model/device_list.h"

#include "emulator_process.h"

#include <korvo/korvo.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using korvo::test::RunInChild;
using korvo::test::RunningEmulator;
using korvo::viewer::BoardType;
using korvo::viewer::CDevice;
using korvo::viewer::Devices;

struct Listing {
    const char *boards;
    std::vector<std::u16string> names;
    std::vector<BoardType> types;
};

// Classes are listed in the order the library reports them (Alder, Birch, Cedar, Birch HD);
// Birch HD boards are left out.
const Listing kListings[] = {
    {"alder:2,alder:2,cedar:1",
     {u"Alder (1)", u"Alder (2)", u"Cedar (1)"},
     {BoardType::kAlder, BoardType::kAlder, BoardType::kCedar}},
    {"cedar:1,birchhd:3,birch:5,alder:4",
     {u"Alder (1)", u"Birch (1)", u"Cedar (1)"},
     {BoardType::kAlder, BoardType::kBirch, BoardType::kCedar}},
};

// ListAndCheck takes no arguments, so each case reaches the child through this pointer, which the
// test sets just before running it.
const Listing *listing = nullptr;  // the case the child runs

// Emulates the case's boards, then checks every listed device against the case in order, then
// checks what the list returns for -1 and for one past the end.
void ListAndCheck() {
    RunningEmulator emulator({"--boards", listing->boards});
    // ASSERT rather than EXPECT because the loop below indexes the list by the expected count.
    ASSERT_EQ(Devices().Enumerate(), int(listing->names.size()));
    for (size_t i = 0; i < listing->names.size(); ++i) {
        CDevice &device = Devices().Device(int(i));
        EXPECT_EQ(device.Name(), listing->names[i]);
        EXPECT_EQ(device.Type(), listing->types[i]);
        EXPECT_EQ(device.Handle(), 0u) << "enumeration opens nothing";
    }
    // Index -1 asks for the current device; with nothing selected it is the first device.
    EXPECT_EQ(&Devices().Device(-1), &Devices().Device(0));
    // One past the end gives a device with handle 0 and type Alder; in the first case that is
    // Device(3).
    EXPECT_EQ(Devices().Device(int(listing->names.size())).Handle(), 0u);
    EXPECT_EQ(Devices().Device(int(listing->names.size())).Type(), BoardType::kAlder);
    // Empties the list, so -1 afterwards answers with the placeholder, as checked at the end of
    // the last test.
    Devices().Clear();
}

TEST(DeviceList, ListsTheViewersBoardsByClassAndIndex) {
    for (const Listing &each : kListings) {
        SCOPED_TRACE(each.boards);
        listing = &each;
        // Each case gets its own child process and its own emulator; the trace names the boards of
        // any case that fails.
        EXPECT_TRUE(RunInChild(ListAndCheck));
    }
}

TEST(DeviceList, WithoutBoardsThePlaceholderStandsIn) {
    korvo::test::TempDir empty;
    // The runtime folder is empty, so enumeration finds no board and returns 0.
    setenv("KORVO_RUNTIME_DIR", empty.Path().c_str(), 1);
    EXPECT_EQ(Devices().Enumerate(), 0);
    CDevice &device = Devices().Device(-1);
    EXPECT_EQ(&device, &Devices().Device(0));
    EXPECT_EQ(device.Handle(), 0u);
    EXPECT_EQ(device.Type(), BoardType::kAlder);
    // With an empty list, even index 0 is refused.
    EXPECT_EQ(Devices().Select(0), nullptr);
    EXPECT_NE(device.Capture(true), 0) << "the library refuses a device that is not open";
}

TEST(DeviceList, SelectingMakesCurrentAndOpeningSetsTheSerialLineUp) {
    RunningEmulator emulator({"--boards", "alder:2,birch:5"});
    ASSERT_EQ(Devices().Enumerate(), 2);
    // Selection accepts only 0 to count-1; here 2 and -1 both give nullptr.
    EXPECT_EQ(Devices().Select(2), nullptr);
    EXPECT_EQ(Devices().Select(-1), nullptr);
    EXPECT_EQ(&Devices().Device(-1), &Devices().Device(0)) << "a refused selection leaves the current one";
    CDevice *birch = Devices().Select(1);
    ASSERT_NE(birch, nullptr);
    EXPECT_EQ(&Devices().Device(-1), birch);

    // Set before Open, these values do not survive: the read-back below is 9600, 8, 0, 1.
    birch->SetSerialSettings({19200, 7, 2, 2});  // not open: kept, refused by the library
    ASSERT_EQ(birch->Open(), 0);
    EXPECT_NE(birch->Handle(), 0u);
    KvHandle opened = birch->Handle();
    // A second Open still returns 0 and reuses the handle it already has.
    EXPECT_EQ(birch->Open(), 0);
    EXPECT_EQ(birch->Handle(), opened) << "opening again keeps the handle";
    korvo::viewer::SerialSettings settings = birch->GetSerialSettings();
    EXPECT_EQ(settings.baud, 9600);
    EXPECT_EQ(settings.dataBits, 8);
    EXPECT_EQ(settings.parity, 0);
    EXPECT_EQ(settings.stopBits, 1);
    // The emulator's serial 1 command reports the line of board 1, the Birch, and its output must
    // show 9600.
    std::string serial = emulator.Ctl({"serial", "1"}).out;
    EXPECT_NE(serial.find("9600"), std::string::npos) << serial;

    EXPECT_EQ(Devices().Device(0).Handle(), 0u) << "selecting does not open";
    Devices().Clear();
    EXPECT_EQ(Devices().Device(-1).Handle(), 0u) << "cleared: the placeholder answers";
}

}  // namespace
