// Boards brought up and taken down end to end: the library against the emulated DSP.
#include "board/debug_interfaces.h"
#include "emulator_process.h"

#include <korvo/korvo.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using korvo::test::ReadStats;
using korvo::test::RunningEmulator;
using korvo::test::TempDir;

// A private home and debug output file for the test's process.
class BoardTest : public ::testing::Test {
protected:
    // Points HOME and KORVO_DEBUG_FILE into this test's own temporary directory before the test
    // body opens any board, so the dump files and debug output the library writes land where
    // HomeHas and DebugText look.
    void SetUp() override {
        setenv("HOME", home.Path().c_str(), 1);
        debugFile = home.Path() + "/debug.txt";
        setenv("KORVO_DEBUG_FILE", debugFile.c_str(), 1);
    }
    // Reads the whole debug file into one string; if the file was never written the stream fails
    // and the result is empty, so a find on it gives npos.
    std::string DebugText() const {
        std::ifstream in(debugFile);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Checks only that the name exists directly under the temporary home, not what it holds.
    bool HomeHas(const std::string &name) const { return std::filesystem::exists(home.Path() + "/" + name); }

    TempDir home;
    std::string debugFile;
};

// type and index are what kvOpenDevice takes (index counts boards of that type only), while board
// is the position in the emulator's --boards list that ReadStats needs; fpgaPrograms is the
// expected FPGA program count after the open, and dumpName the file expected in home after the
// close.
struct ModelCase {
    const GUID *type;
    int index;
    int board;
    uint64_t fpgaPrograms;
    const char *dumpName;
};

// Case k opens the k-th board of this list: the first birch entry is board 4 but index 0 of its
// type, and birch:5 is opened through KVDEVICE_BIRCH_NOTHREAD as index 3.
TEST_F(BoardTest, EveryModelAndVariantOpensAndCloses) {
    RunningEmulator emulator({"--boards",
                              "alder:1,alder:2,alder:3,alder:4,birch:2,birch:3,birch:4,birch:5,"
                              "birchhd:1,birchhd:2,birchhd:3,birchhd:4,cedar:1"});
    const ModelCase cases[] = {
        {&KVDEVICE_ALDER, 0, 0, 0, "kvfile.dump.Alder"},      {&KVDEVICE_ALDER, 1, 1, 1, "kvfile.dump.Alder"},
        {&KVDEVICE_ALDER, 2, 2, 0, "kvfile.dump.Alder"},      {&KVDEVICE_ALDER, 3, 3, 1, "kvfile.dump.Alder"},
        {&KVDEVICE_BIRCH, 0, 4, 0, "kvfile.dump.Birch"},      {&KVDEVICE_BIRCH, 1, 5, 1, "kvfile.dump.Birch"},
        {&KVDEVICE_BIRCH, 2, 6, 1, "kvfile.dump.Birch"},      {&KVDEVICE_BIRCH_NOTHREAD, 3, 7, 1, "kvfile.dump.Birch"},
        {&KVDEVICE_BIRCHHD, 0, 8, 1, "kvfile.dump.BirchHD"},  {&KVDEVICE_BIRCHHD, 1, 9, 1, "kvfile.dump.BirchHD"},
        {&KVDEVICE_BIRCHHD, 2, 10, 1, "kvfile.dump.BirchHD"}, {&KVDEVICE_BIRCHHD, 3, 11, 1, "kvfile.dump.BirchHD"},
        {&KVDEVICE_CEDAR, 0, 12, 0, "kvfile.dump.Cedar"},
    };
    for (const ModelCase &c : cases) {
        SCOPED_TRACE(c.board);
        // Several boards share one dump name, so removing it first makes the HomeHas check after
        // the close prove that this close wrote it.
        std::filesystem::remove(home.Path() + "/" + c.dumpName);
        KvHandle device = kvOpenDevice(c.type, c.index);
        ASSERT_NE(device, 0u);
        // Right after the open the board is running and its program was loaded once.
        auto open = ReadStats(emulator, c.board);
        EXPECT_EQ(open["running"], 1u);
        EXPECT_EQ(open["program_loads"], 1u);
        EXPECT_EQ(open["fpga_programs"], c.fpgaPrograms);
        // A null status pointer is accepted and still returns 0.
        EXPECT_EQ(kvGetCaptureStatus(device, nullptr), 0);
        EXPECT_EQ(kvCapture(device, 1), 0);
        EXPECT_EQ(kvCapture(device, 0), 0);
        uint32_t status = 0;
        EXPECT_EQ(kvGetVideoStatus(device, &status), 0);
        EXPECT_EQ(kvCloseDevice(device), 0);
        // This process was the only user, so closing stops the board.
        EXPECT_EQ(ReadStats(emulator, c.board)["running"], 0u);
        EXPECT_TRUE(HomeHas(c.dumpName));
    }
}

// What one variant of a model gets on the way up: the FPGA images programmed (in the order
// the DSP program saw them), the auxiliary images in DSP memory (in the order they were
// written) and the external memory interface set-up.
struct VariantImagesCase {
    // board is the emulator's name for the variant and also sets the case's order in the --boards
    // list built below; fpga and auxiliary are compared as ordered lists, so order matters as much
    // as content; ce0, ce2, ce3 and sdram are the values expected back from the four control
    // registers.
    const char *board;
    const GUID *type;
    std::vector<uint32_t> fpga;
    std::vector<uint32_t> auxiliary;
    uint32_t ce0, ce2, ce3, sdram;
};

TEST_F(BoardTest, EachVariantTakesItsImagesAndMemorySetUp) {
    constexpr uint32_t kCe0Control = 0x01800008, kCe2Control = 0x01800010, kCe3Control = 0x01800014,
                       kSdramControl = 0x01800018;
    constexpr uint32_t kAuxiliaryBase = 0x81000000;  // where the emulated DSP program hands buffers out
    constexpr uint32_t kCe0 = 0xFFFFFFD3, kCe0Index3 = 0xFFFFFF33, kSdram0 = 0x57115000, kSdram = 0x53229000;
    constexpr uint32_t kCe2 = 0x22A2CA02, kCe3 = 0x73A28E01, kNeverWritten = 0;
    const VariantImagesCase cases[] = {
        {"alder:1", &KVDEVICE_ALDER, {}, {}, kCe0, kCe2, kCe3, kSdram0},
        {"alder:2", &KVDEVICE_ALDER, {110}, {}, kCe0, 0x73A0CA03, 0x21A28622, kSdram},
        {"alder:3", &KVDEVICE_ALDER, {}, {}, kCe0Index3, kCe2, kCe3, kSdram},
        {"alder:4", &KVDEVICE_ALDER, {113}, {113, 114}, kCe0, 0x21A28622, kNeverWritten, kSdram},
        {"birch:1", &KVDEVICE_BIRCH, {}, {}, kCe0, kCe2, kCe3, kSdram0},
        {"birch:2", &KVDEVICE_BIRCH, {}, {}, kCe0, kCe2, kCe3, kSdram},
        {"birch:3", &KVDEVICE_BIRCH, {105}, {}, kCe0, kCe2, kCe3, kSdram0},
        {"birch:4", &KVDEVICE_BIRCH, {104, 106}, {}, kCe0, kCe2, kCe3, kSdram},
        {"birch:5", &KVDEVICE_BIRCH, {104, 106}, {}, kCe0, kCe2, kCe3, kSdram},
        {"birchhd:1", &KVDEVICE_BIRCHHD, {112}, {112, 111}, kCe0, kCe2, kCe3, kSdram},
        {"birchhd:2", &KVDEVICE_BIRCHHD, {112}, {112, 111}, kCe0, kCe2, kCe3, kSdram},
        {"birchhd:3", &KVDEVICE_BIRCHHD, {107}, {107, 108}, kCe0, 0x21A28622, 0x11318F23, kSdram},
        {"birchhd:4", &KVDEVICE_BIRCHHD, {113}, {}, kCe0, kCe2, kCe3, kSdram},
        {"birchhd:7", &KVDEVICE_BIRCHHD, {112}, {}, kCe0, kCe2, kCe3, kSdram},
        {"cedar:1", &KVDEVICE_CEDAR, {}, {}, kCe0, kCe2, kCe3, kSdram},
        {"cedar:2", &KVDEVICE_CEDAR, {}, {}, kCe0, kCe2, kCe3, kSdram},
        {"cedar:4", &KVDEVICE_CEDAR, {}, {}, kCe0, kCe2, kCe3, kSdram0},
    };
    // Joins the names with commas so that the emulator's boards come in the same order as the
    // cases.
    std::string boards;
    for (const VariantImagesCase &c : cases) boards += (boards.empty() ? "" : ",") + std::string(c.board);
    RunningEmulator emulator({"--boards", boards});
    // Counts how many boards of each type were opened, giving each its per-type index: birch:1 is
    // index 0 of KVDEVICE_BIRCH and birch:5 index 4; keying by pointer works because every case
    // uses the same KVDEVICE_ objects.
    std::map<const GUID *, int> nextIndex;
    for (const VariantImagesCase &c : cases) {
        SCOPED_TRACE(c.board);
        KvHandle device = kvOpenDevice(c.type, nextIndex[c.type]++);
        ASSERT_NE(device, 0u);
        korvo::IDM642Debug *board = nullptr;
        // A raw interface pointer, released by hand before the close.
        ASSERT_EQ(kvGetInterfaceFromHandle(device, &IID_IDM642Debug, reinterpret_cast<void **>(&board)), KV_S_OK);

        std::vector<uint32_t> auxiliary;
        // Walks the images laid end to end from the base: the walk stops at the first read that
        // fails or the first header whose first eight bytes differ from the magic, records each
        // resource word and advances by the length word rounded up to four bytes (length 5
        // advances 8, length 8 advances 8).
        for (uint32_t address = kAuxiliaryBase;;) {
            uint32_t header[6] = {};  // magic (two words), resource, length, checksum, reserved
            if (board->ReadMemory(address, header, sizeof header) != KV_S_OK || std::memcmp(header, "KVFPGAIM", 8))
                break;
            auxiliary.push_back(header[2]);
            address += (header[3] + 3) & ~3u;
        }
        EXPECT_EQ(auxiliary, c.auxiliary);
        const std::pair<uint32_t, uint32_t> registers[] = {
            {kCe0Control, c.ce0}, {kCe2Control, c.ce2}, {kCe3Control, c.ce3}, {kSdramControl, c.sdram}};
        for (auto [address, expected] : registers) {
            // Starting from the complement means a read that leaves the value untouched fails the
            // comparison rather than passing by chance.
            uint32_t value = ~expected;
            EXPECT_EQ(board->ReadRegister(address, &value), KV_S_OK);
            EXPECT_EQ(value, expected) << std::hex << address;
        }
        // The trace path is widened one character at a time into the UTF-16 string that
        // WriteDebugFile takes.
        const std::string trace = home.Path() + "/variant";
        std::u16string path(trace.begin(), trace.end());
        ASSERT_EQ(board->WriteDebugFile(path.c_str()), KV_S_OK);
        board->Release();
        EXPECT_EQ(kvCloseDevice(device), 0);

        // The library appends a model suffix to the base name; no case here uses
        // KVDEVICE_BIRCH_NOTHREAD, so every other type falls to the BirchHD suffix.
        std::ifstream in(trace + (c.type == &KVDEVICE_ALDER   ? ".Alder"
                                  : c.type == &KVDEVICE_BIRCH ? ".Birch"
                                  : c.type == &KVDEVICE_CEDAR ? ".Cedar"
                                                              : ".BirchHD"));
        std::vector<uint32_t> programmed;
        // Collects, in file order, the number after each "FPGA image " (11 characters) on any
        // line, giving the programmed images in the order the DSP program saw them.
        for (std::string line; std::getline(in, line);) {
            const size_t at = line.find("FPGA image ");
            if (at != std::string::npos) programmed.push_back(uint32_t(std::stoul(line.substr(at + 11))));
        }
        EXPECT_EQ(programmed, c.fpga);
    }
}

TEST_F(BoardTest, ASecondProcessJoinsTheRunningBoard) {
    RunningEmulator emulator({"--boards", "alder:2"});
    // The other process starts before this one has threads of its own, then waits.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    // The child blocks on the pipe until the parent has opened the board, so its own open finds
    // the board already running; it leaves with _exit so that none of the parent's test machinery
    // runs in the child.
    pid_t other = fork();
    if (other == 0) {
        char start;
        if (read(go[0], &start, 1) != 1) _exit(2);
        KvHandle theirs = kvOpenDevice(&KVDEVICE_ALDER, 0);
        uint32_t status = 0;
        bool ok = theirs && kvGetVideoStatus(theirs, &status) == 0 && kvCloseDevice(theirs) == 0;
        _exit(ok ? 0 : 1);
    }
    KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    ASSERT_NE(device, 0u);
    // Only now may the child go on.
    ASSERT_EQ(write(go[1], "g", 1), 1);
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // A single program load shows the child joined without reloading, and running 1 with no dump
    // file shows its close did not shut the board down.
    auto stats = ReadStats(emulator, 0);
    EXPECT_EQ(stats["program_loads"], 1u);
    EXPECT_EQ(stats["running"], 1u);  // the other process was not the last user
    EXPECT_FALSE(HomeHas("kvfile.dump.Alder"));
    EXPECT_EQ(kvCloseDevice(device), 0);
    // The parent's close is the last one, so it stops the board and writes the dump.
    EXPECT_EQ(ReadStats(emulator, 0)["running"], 0u);
    EXPECT_TRUE(HomeHas("kvfile.dump.Alder"));
}

// Both children start opening on one signal, say when their open is done and close only when
// told, once both are open: the board is open in two processes at once.
TEST_F(BoardTest, TwoProcessesOpeningAtOnceInitialiseTheBoardOnce) {
    RunningEmulator emulator({"--boards", "cedar:1"});
    // go starts both children, opened carries back each one's outcome, and close lets them close
    // only after both are open.
    int go[2], opened[2], close[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(opened), 0);
    ASSERT_EQ(pipe(close), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 2; ++i) {
        pid_t child = fork();
        if (child == 0) {
            char signal;
            if (read(go[0], &signal, 1) != 1) _exit(2);
            KvHandle device = kvOpenDevice(&KVDEVICE_CEDAR, 0);
            const char outcome = device ? 'o' : 'f';
            if (write(opened[1], &outcome, 1) != 1 || read(close[0], &signal, 1) != 1) _exit(2);
            bool ok = device && kvCloseDevice(device) == 0;
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    // One byte for each child, so both read from go and start opening together.
    ASSERT_EQ(write(go[1], "ab", 2), 2);
    std::string outcomes;
    // Gathers up to two outcome bytes, 'o' for an open that worked and 'f' for one that failed,
    // and stops early if a read fails.
    for (char outcome; outcomes.size() < 2 && read(opened[0], &outcome, 1) == 1;) outcomes += outcome;
    EXPECT_EQ(outcomes, "oo");
    // With both open at once, the program was still loaded only once.
    EXPECT_EQ(ReadStats(emulator, 0)["program_loads"], 1u);
    ASSERT_EQ(write(close[1], "ab", 2), 2);
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(ReadStats(emulator, 0)["program_loads"], 1u);
    EXPECT_EQ(ReadStats(emulator, 0)["running"], 0u) << "the last one out shut it down";
}

// The victim is killed while it owns the board's command mutex: its command waits for a DSP
// that does not answer (the emulator's command-hang), and the emulator has counted it.
TEST_F(BoardTest, AProcessKilledWhileItOwnsTheCommandMutexDoesNotBlockOthers) {
    RunningEmulator emulator({"--boards", "alder:2"});
    int opened[2], go[2];
    ASSERT_EQ(pipe(opened), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t victim = fork();
    if (victim == 0) {
        KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
        char signal = device ? 'o' : 'f';
        if (write(opened[1], &signal, 1) != 1 || read(go[0], &signal, 1) != 1) _exit(2);
        uint32_t status;
        kvGetVideoStatus(device, &status);
        _exit(3);  // the kill comes first
    }
    // The fault is set only after the victim's open succeeded, so the open itself is not hung.
    char signal = 0;
    ASSERT_EQ(read(opened[0], &signal, 1), 1);
    ASSERT_EQ(signal, 'o');
    // The command count taken beforehand lets the wait below see the victim's command reach the
    // emulator.
    const uint64_t commands = ReadStats(emulator, 0)["commands"];
    ASSERT_EQ(emulator.Ctl({"fault", "0", "command-hang"}).exitCode, 0);
    ASSERT_EQ(write(go[1], "g", 1), 1);
    ASSERT_TRUE(korvo::test::WaitUntil([&] { return ReadStats(emulator, 0)["commands"] > commands; }));
    // The kill comes only once that command was counted, so the victim dies inside the command,
    // holding the mutex.
    kill(victim, SIGKILL);
    int victimStatus = 0;
    waitpid(victim, &victimStatus, 0);
    EXPECT_TRUE(WIFSIGNALED(victimStatus)) << "it was still waiting for the DSP";
    // Clearing the fault lets the DSP answer this process's commands again.
    ASSERT_EQ(emulator.Ctl({"fault", "0", "clear"}).exitCode, 0);

    KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    ASSERT_NE(device, 0u);
    uint32_t status = 0;
    // Twenty commands in a row succeeding show the mutex left by the dead process does not block
    // this one.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(kvGetVideoStatus(device, &status), 0);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

TEST_F(BoardTest, ADspThatNeverStartsFailsTheOpen) {
    RunningEmulator emulator({"--boards", "alder:2"});
    // The fault is set before any open, and debug printing is on so that the failure message
    // reaches the debug file.
    emulator.Ctl({"fault", "0", "dsp-dead"});
    int on = 1;
    kvEnableDebugPrint(&on, nullptr);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kvOpenDevice(&KVDEVICE_ALDER, 0), 0u);
    auto elapsed = std::chrono::steady_clock::now() - start;
    kvEnableDebugPrint(nullptr, nullptr);
    // The open took at least 900 ms, so it waited for the DSP before giving up.
    EXPECT_GE(elapsed, std::chrono::milliseconds(900));
    EXPECT_NE(DebugText().find("Check DSP status\n"), std::string::npos);
    EXPECT_EQ(ReadStats(emulator, 0)["running"], 0u);
    // Once the board works again it opens.
    emulator.Ctl({"fault", "0", "clear"});
    KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    ASSERT_NE(device, 0u);
    kvCloseDevice(device);
}

TEST_F(BoardTest, AHangingCommandTimesOutAndTheNextOneGoesThrough) {
    RunningEmulator emulator({"--boards", "alder:2"});
    KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    ASSERT_NE(device, 0u);
    emulator.Ctl({"fault", "0", "command-hang"});
    int on = 1;
    kvEnableDebugPrint(&on, nullptr);
    uint32_t status = 0;
    // The hung command fails with -1 after its timeout and logs it; after the fault is cleared,
    // the same handle works again without reopening.
    EXPECT_EQ(kvGetVideoStatus(device, &status), -1);
    kvEnableDebugPrint(nullptr, nullptr);
    EXPECT_NE(DebugText().find("Command timeout cmd "), std::string::npos);
    emulator.Ctl({"fault", "0", "clear"});
    EXPECT_EQ(kvGetVideoStatus(device, &status), 0);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

// Counts the events of one code and keeps the last payload.
class RecordingHandler final : public korvo::ICallbackHandler {
public:
    // Refuses every interface and clears the out pointer.
    HRESULT QueryInterface(const GUID &, void **object) override {
        *object = nullptr;
        return KV_E_NOINTERFACE;
    }
    // AddRef and Release only count and never delete, since the handler lives on the test's stack;
    // refs starts at 1, so ending at 1 shows each reference the library took was given back.
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    // Copies the payload's first three words (12 bytes) whatever the size, and keeps the size
    // apart.
    HRESULT OnEvent(const void *payload, uint32_t size) override {
        std::memcpy(words, payload, sizeof words);
        lastSize = size;
        ++calls;
        return KV_S_OK;
    }
    // Atomic, because the test polls calls while events are being delivered.
    std::atomic<uint32_t> refs{1};
    std::atomic<int> calls{0};
    uint32_t words[3] = {};
    uint32_t lastSize = 0;
};

TEST_F(BoardTest, PostedEventsReachTheirHandler) {
    RunningEmulator emulator({"--boards", "birchhd:1"});
    KvHandle device = kvOpenDevice(&KVDEVICE_BIRCHHD, 0);
    ASSERT_NE(device, 0u);
    korvo::IDM642Debug *board = nullptr;
    ASSERT_EQ(kvGetInterfaceFromHandle(device, &IID_IDM642Debug, reinterpret_cast<void **>(&board)), KV_S_OK);
    RecordingHandler handler;
    // Code 999 is refused, 1000 accepted, and a second registration of 1000 is refused.
    EXPECT_EQ(board->RegisterCallbackHandler(999, &handler), KV_E_FAIL);
    ASSERT_EQ(board->RegisterCallbackHandler(1000, &handler), KV_S_OK);
    EXPECT_EQ(board->RegisterCallbackHandler(1000, &handler), KV_E_FAIL);

    // The emulator posts code 1000 to board 0 with three words; the handler sees those words once,
    // but the size it is handed is 256 bytes.
    emulator.Ctl({"event", "0", "1000", "7", "0x20", "9"});
    ASSERT_TRUE(korvo::test::WaitUntil([&] { return handler.calls > 0; }));
    EXPECT_EQ(handler.calls, 1);
    EXPECT_EQ(handler.words[0], 7u);
    EXPECT_EQ(handler.words[1], 0x20u);
    EXPECT_EQ(handler.words[2], 9u);
    EXPECT_EQ(handler.lastSize, 256u);

    // Unregistering works once; a second try fails because nothing is registered for the code.
    EXPECT_EQ(board->UnregisterCallbackHandler(1000), KV_S_OK);
    EXPECT_EQ(board->UnregisterCallbackHandler(1000), KV_E_FAIL);
    board->Release();
    EXPECT_EQ(kvCloseDevice(device), 0);
    EXPECT_EQ(handler.refs, 1u);
}

TEST_F(BoardTest, TheClockIsSetOnTheFirstPassOfTheServiceThread) {
    RunningEmulator emulator({"--boards", "alder:1"});
    KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    ASSERT_NE(device, 0u);
    // Waiting until the counter moves, then checking it is exactly 1, shows the clock is set once
    // and not on every pass.
    ASSERT_TRUE(korvo::test::WaitUntil([&] { return ReadStats(emulator, 0)["set_time"] > 0; }));
    EXPECT_EQ(ReadStats(emulator, 0)["set_time"], 1u);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

TEST_F(BoardTest, DebugFileExportsWriteTheTrace) {
    RunningEmulator emulator({"--boards", "cedar:1"});
    KvHandle device = kvOpenDevice(&KVDEVICE_CEDAR, 0);
    ASSERT_NE(device, 0u);
    // Five captures, alternately starting and stopping, give the trace some content.
    for (int i = 0; i < 5; ++i) kvCapture(device, i % 2);
    const std::string base = home.Path() + "/trace";
    // The narrow-string export appends the model suffix to the base name; the file must start with
    // the written-at line (rfind at 0) and hold more than six lines.
    ASSERT_EQ(kvWriteDeviceDebugFileA(device, base.c_str()), 0);
    std::ifstream in(base + ".Cedar");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.rfind("KVFile written at ", 0), 0u);
    EXPECT_NE(text.find("Driver version 1.9.12.481 [Windows x86]\r\n"), std::string::npos);
    EXPECT_NE(text.find("Board ID: 3-1\r\n"), std::string::npos);
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 6);

    // The wide export takes UTF-16, built here by widening each character, and appends the same
    // suffix.
    std::u16string wide;
    for (char c : base + "-wide") wide.push_back(char16_t(c));
    ASSERT_EQ(kvWriteDeviceDebugFileW(device, wide.c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(base + "-wide.Cedar"));
    EXPECT_EQ(kvCloseDevice(device), 0);
}

}  // namespace
