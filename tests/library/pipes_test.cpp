// Board pipes through the exports, against emulated boards: which parameter blocks reach the
// DSP and how (as `korvo-emulator ctl pipes` shows them), the payloads that name device memory
// or a display destination by handle, the models that run each code, device sources, the
// surface slots pipes hold and give back, and frames flowing through a pipe into its
// destinations and into the video-output pipe's display.
#include "core/destination_interfaces.h"
#include "driver/device_memory.h"
#include "emulator_process.h"
#include "frame_gate.h"

#include <korvo/korvo.h>
#include <korvo_wire/pipes.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using korvo::test::FrameGate;
using korvo::test::RunningEmulator;

// The largest payload the DSP is sent; ReadPipes expects each listed payload as exactly twice this
// many hex digits, so its %384s width and hex buffer must follow any change here (384 = 2 × 192,
// matching the 192-byte case in BlockCases).
constexpr uint32_t kPayloadMax = KV_PIPE_PAYLOAD_MAX;
// The board's surface slots, which connections and pipes share, as the last part of
// APipeHoldsItsSlotWhileItLivesAndGivesItBackOnce shows.
constexpr uint32_t kSlots = 16;

// A parameter block around `payload`; its header words are never read, so they are noise.
std::vector<uint32_t> Block(const std::vector<uint8_t> &payload) {
    // Rounds up to whole words: a 1-byte payload after the header needs one more word, whose three
    // spare bytes stay 0xEE.
    std::vector<uint32_t> block((KV_PIPE_HEADER_SIZE + payload.size() + 3) / 4, 0xEEEEEEEE);
    // Word 0 holds the exact byte length, not the padded one; the "one byte" case expects the DSP
    // area zero-filled after that byte, so the 0xEE padding beyond this length never reaches it.
    block[0] = uint32_t(KV_PIPE_HEADER_SIZE + payload.size());
    std::memcpy(reinterpret_cast<uint8_t *>(block.data()) + KV_PIPE_HEADER_SIZE, payload.data(), payload.size());
    return block;
}

template <typename Record>
std::vector<uint8_t> BytesOf(const Record &record) {
    // Copies the record's raw bytes as they sit in memory, so the layout of the wire structs is
    // what the board sees.
    std::vector<uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

// `count` bytes no two neighbours of which are alike.
std::vector<uint8_t> Pattern(size_t count) {
    std::vector<uint8_t> bytes(count);
    // Neighbours differ by 7 modulo 256: byte 0 is 3, byte 1 is 10, byte 36 is 255, byte 37 wraps
    // to 6.
    for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t(i * 7 + 3);
    return bytes;
}

void PutWord(std::vector<uint8_t> &bytes, size_t word, uint32_t value) {
    // Writes in host byte order at byte offset 4 × word; the caller must have at least that many
    // bytes plus four, e.g. word 41 needs 168.
    std::memcpy(bytes.data() + 4 * word, &value, sizeof value);
}

// What the DSP holds for a slot that runs a pipe or has been given pipe parameters.
struct PipeSlot {
    // The code the slot runs; the tests expect 0 while nothing feeds a board pipe.
    uint32_t code;
    uint32_t source;
    std::vector<uint8_t> params;
};

// Parses the `ctl pipes` listing of one board into slot → state; a line that does not fully match
// is reported as a test failure and skipped, so a changed listing format fails loudly rather than
// silently yielding fewer slots.
std::map<uint32_t, PipeSlot> ReadPipes(const RunningEmulator &emulator, unsigned board) {
    korvo::test::Finished shown = emulator.Ctl({"pipes", std::to_string(board)});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    std::map<uint32_t, PipeSlot> pipes;
    std::istringstream lines(shown.out);
    for (std::string line; std::getline(lines, line);) {
        unsigned slot = 0, code = 0, source = 0;
        char hex[2 * kPayloadMax + 1] = {};
        if (std::sscanf(line.c_str(), "slot=%u code=%u source=0x%8x params=%384s", &slot, &code, &source, hex) != 4 ||
            std::strlen(hex) != 2 * kPayloadMax) {
            ADD_FAILURE() << "not a pipe line: " << line;
            continue;
        }
        PipeSlot &pipe = pipes[slot];
        pipe.code = code;
        pipe.source = source;
        // Two hex digits per byte, so "0a" at position 2i becomes byte i with value 10.
        for (size_t i = 0; i < kPayloadMax; ++i)
            pipe.params.push_back(uint8_t(std::stoul(std::string(hex + 2 * i, 2), nullptr, 16)));
    }
    return pipes;
}

// The payload area the DSP is sent: the payload, zero-filled to its full size.
std::vector<uint8_t> Area(std::vector<uint8_t> payload) {
    // Pads a shorter payload with zeros to kPayloadMax; a full-size one is returned unchanged.
    payload.resize(kPayloadMax, 0);
    return payload;
}

template <typename Interface>
korvo::ComPtr<Interface> InterfaceOf(KvHandle handle, const GUID &iid) {
    korvo::ComPtr<Interface> object;
    // An empty pointer means the handle does not offer that interface, which callers test as
    // false.
    if (kvGetInterfaceFromHandle(handle, &iid, object.put_void()) != KV_S_OK) return {};
    return object;
}

// The surface slot a board pipe holds; -1 when the handle names none.
int64_t SlotOf(KvHandle pipe) {
    auto object = InterfaceOf<korvo::IPipe2>(pipe, IID_IPipe2);
    uint32_t slot = 0;
    // A 64-bit result keeps every 32-bit slot number apart from the -1 that means "not a board
    // pipe".
    return object && object->GetSlot(&slot) == KV_S_OK ? int64_t(slot) : -1;
}

uint32_t BusAddressOf(KvHandle memory) {
    auto block = InterfaceOf<korvo::IDeviceMemory>(memory, IID_IDeviceMemory);
    uint32_t address = 0;
    // Records a failure but still returns 0 when the handle is not device memory, so a later
    // comparison also fails.
    EXPECT_TRUE(block && block->GetPhysicalAddress(&address, nullptr) == KV_S_OK);
    return address;
}

// How many more connections the board takes now: every one it takes is counted and undone.
uint32_t FreeSlots(KvHandle device) {
    struct Taken {
        std::vector<uint8_t> buffer = std::vector<uint8_t>(16 * 16);
        KvHandle dest = 0, connection = 0;
    };
    // One entry more than kSlots, so a board with every slot free still meets a refusal and counts
    // 16; a count of 17 would show more slots than expected.
    std::vector<Taken> taken(kSlots + 1);
    uint32_t count = 0;
    for (Taken &t : taken) {
        t.dest = kvCreateDestFromBuffer(t.buffer.data(), 16, 16, KV_FORMAT_MONO8);
        t.connection = kvCreateSurfaceConnection(device, t.dest);
        // Stops at the first refusal; e.g. with one pipe alive, 15 connections succeed, the 16th
        // attempt returns 0 and the count is 15.
        if (t.connection == 0) break;
        ++count;
    }
    // Every connection made is deleted, and every destination too, including the one whose
    // connection was refused, so counting leaves the board as it found it.
    for (Taken &t : taken) {
        if (t.connection) {
            EXPECT_EQ(kvDeleteSurfaceConnection(t.connection), 0);
        }
        if (t.dest) kvDeleteDest(t.dest);
    }
    return count;
}

// Distinct 32-bit B,G,R colours along one line of an image `width` pixels wide.
size_t ColoursOnLine(const std::vector<uint8_t> &image, int width, int line) {
    std::set<uint32_t> colours;
    const uint8_t *row = image.data() + size_t(line) * width * 4;
    for (int x = 0; x < width; ++x) colours.insert(row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16);
    return colours.size();
}

// Copies the next frame's image out of `dest` inside its callback, while the board holds it.
std::vector<uint8_t> NextImage(FrameGate &gate, KvHandle dest, size_t bytes) {
    std::vector<uint8_t> image(bytes);
    // The copy is taken inside the frame callback; if the wait below fails the image stays all
    // zeros and the failure is recorded.
    gate.RunInsideNext([&](const KvFrameInfo &) {
        int size = int(image.size());
        EXPECT_EQ(kvGetSurfaceData(dest, image.data(), &size), 0);
        return 0;
    });
    EXPECT_TRUE(gate.WaitUntilActionRan());
    return image;
}

class Pipes : public ::testing::Test {
protected:
    void SetUp() override {
        device = kvOpenDevice(&KVDEVICE_ALDER, 0);
        ASSERT_NE(device, 0u);
    }
    void TearDown() override { EXPECT_EQ(kvCloseDevice(device), 0); }

    // Members start in declaration order, so the emulator runs before SetUp opens board 0 of the
    // alder model; it serves three boards of different models for Code3RunsOnlyOnTheAnalogBoards,
    // at the frame rate the capture tests wait on.
    RunningEmulator emulator{{"--boards", "alder:2,birch:5,cedar:1", "--fps", "200"}};
    KvHandle device = 0;
};

// A GUID no board runs and no plug-in of ours makes.
constexpr GUID kNoSuchPipe = {0x5EB5C0DE, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};

// One parameter block and what the board makes of it.
struct BlockCase {
    const char *name;
    const GUID *pipe;
    std::vector<uint8_t> payload;
    bool accepted;
    // Empty for a refused block, which leaves no area to compare.
    std::vector<uint8_t> sent;  // the payload area the DSP then holds
};

std::vector<BlockCase> BlockCases() {
    std::vector<uint8_t> videoOutput = Pattern(kPayloadMax + 4);
    // Zero in word 40 names no display destination.
    PutWord(videoOutput, 40, 0);  // no display destination
    std::vector<uint8_t> videoOutputSent(videoOutput.begin(), videoOutput.begin() + kPayloadMax);
    // What the DSP holds: only the first kPayloadMax bytes of the longer block, with word 41
    // zeroed as well because there is no display to give an output slot.
    PutWord(videoOutputSent, 41, 0);  // and so no output slot
    // A longer block is accepted only for the video output pipe; the same length for code 2 is
    // refused, as is an empty payload or a GUID no board runs.
    return {
        {"no payload", &KV_PIPE_CODE2, {}, false, {}},
        {"one byte", &KV_PIPE_CODE2, Pattern(1), true, Area(Pattern(1))},
        {"the whole payload", &KV_PIPE_CODE13, Pattern(kPayloadMax), true, Pattern(kPayloadMax)},
        {"a word more than the DSP takes", &KV_PIPE_CODE2, Pattern(kPayloadMax + 4), false, {}},
        {"the video output's first 192 bytes of a longer block", &KV_PIPE_VIDEO_OUTPUT, videoOutput, true,
         videoOutputSent},
        {"a pipe no one runs", &kNoSuchPipe, Pattern(8), false, {}},
    };
}

TEST_F(Pipes, ParameterBlocksReachTheDspWholeOrNotAtAll) {
    for (const BlockCase &c : BlockCases()) {
        SCOPED_TRACE(c.name);
        // Compared with the listing just before, so slots left listed by earlier cases do not
        // count against a refused one.
        const std::map<uint32_t, PipeSlot> before = ReadPipes(emulator, 0);
        const KvHandle pipe = kvCreatePipeStage(device, c.pipe, Block(c.payload).data());
        std::map<uint32_t, PipeSlot> after = ReadPipes(emulator, 0);
        if (!c.accepted) {
            EXPECT_EQ(pipe, 0u);
            EXPECT_EQ(after.size(), before.size()) << "no parameters reached the DSP";
            // A refused block keeps no slot, so every one is free again.
            EXPECT_EQ(FreeSlots(device), kSlots) << "no slot kept";
            continue;
        }
        ASSERT_NE(pipe, 0u);
        const int64_t slot = SlotOf(pipe);
        ASSERT_GE(slot, 0) << "a board pipe";
        ASSERT_EQ(after.count(uint32_t(slot)), 1u);
        EXPECT_EQ(after[uint32_t(slot)].params, c.sent);
        EXPECT_EQ(after[uint32_t(slot)].code, 0u) << "nothing feeds it yet";
        // A board pipe stands as both its own destination and its own source.
        EXPECT_EQ(kvGetPipeDest(pipe), pipe);
        EXPECT_EQ(kvGetPipeSource(pipe), pipe);
        EXPECT_EQ(FreeSlots(device), kSlots - 1);
        EXPECT_EQ(kvDeletePipeStage(pipe), 0);
        // A handle deletes once; the second call fails with -1.
        EXPECT_EQ(kvDeletePipeStage(pipe), -1);
        EXPECT_EQ(FreeSlots(device), kSlots);
    }
}

TEST_F(Pipes, TheVideoOutputPipeNamesItsDisplayByBusAddressAndOutputSlot) {
    constexpr int kWidth = 64, kHeight = 48;
    const KvHandle memory = kvAllocateDeviceMemory(0, kWidth * kHeight * 4);
    ASSERT_NE(memory, 0u);
    const KvHandle display = kvCreateDestFromDeviceMemory(memory, kWidth, kHeight, KV_FORMAT_RGB32);
    std::vector<uint8_t> otherBuffer(kWidth * kHeight * 4);
    const KvHandle connectedElsewhere = kvCreateDestFromBuffer(otherBuffer.data(), kWidth, kHeight, KV_FORMAT_RGB32);
    // A destination connected straight to the board holds a slot; it is later offered as a display
    // the board must refuse.
    const KvHandle elsewhere = kvCreateSurfaceConnection(device, connectedElsewhere);
    ASSERT_NE(elsewhere, 0u);

    korvo::wire::VideoOutputPipePayload words{};
    words.format = KV_FORMAT_RGB32;
    words.memoryKind = korvo::wire::kMemoryContiguous;
    words.outputSlot = 0x41414141;  // the host's word: whatever the application left there
    const KvHandle pipe = kvCreatePipeStage(device, &KV_PIPE_VIDEO_OUTPUT, Block(BytesOf(words)).data());
    ASSERT_NE(pipe, 0u);
    const uint32_t slot = uint32_t(SlotOf(pipe));
    auto sentWords = [&] {
        korvo::wire::VideoOutputPipePayload sent{};
        std::vector<uint8_t> params = ReadPipes(emulator, 0)[slot].params;
        std::memcpy(&sent, params.data(), sizeof sent);
        return std::pair(sent.destination, sent.outputSlot);
    };
    // Without a display the board sends zero in both words, whatever the host left in outputSlot.
    EXPECT_EQ(sentWords(), std::pair(0u, 0u));
    // Two slots taken: the pipe's and the direct connection's.
    EXPECT_EQ(FreeSlots(device), kSlots - 2);

    words.destination = display;
    ASSERT_EQ(kvSetPipeParams(pipe, Block(BytesOf(words)).data()), 0);
    const auto [address, outputSlot] = sentWords();
    // The display's device memory reaches the DSP as its bus address, along with an output slot
    // apart from the pipe's own slot.
    EXPECT_EQ(address, BusAddressOf(memory));
    EXPECT_LT(outputSlot, kSlots);
    EXPECT_NE(outputSlot, slot);
    EXPECT_EQ(FreeSlots(device), kSlots - 3) << "the output slot is taken";
    EXPECT_EQ(kvCreateSurfaceConnection(device, display), 0u) << "the display is the board's";
    ASSERT_EQ(kvSetPipeParams(pipe, Block(BytesOf(words)).data()), 0) << "the same display again";
    // Naming the same display again keeps its address and output slot and takes no further slot.
    EXPECT_EQ(sentWords(), std::pair(address, outputSlot));

    // Displays the board cannot take leave the one shown.
    for (KvHandle refused : {connectedElsewhere, memory, KvHandle(0x7FFFFFFF)}) {
        words.destination = refused;
        EXPECT_EQ(kvSetPipeParams(pipe, Block(BytesOf(words)).data()), -1) << std::hex << refused;
        EXPECT_EQ(sentWords(), std::pair(address, outputSlot));
    }
    EXPECT_EQ(FreeSlots(device), kSlots - 3);

    words.destination = 0;
    ASSERT_EQ(kvSetPipeParams(pipe, Block(BytesOf(words)).data()), 0);
    EXPECT_EQ(sentWords(), std::pair(0u, 0u));
    // Clearing the display frees its output slot and lets the display be connected directly once
    // more.
    EXPECT_EQ(FreeSlots(device), kSlots - 2) << "no output slot without a display";
    const KvHandle displayFree = kvCreateSurfaceConnection(device, display);
    EXPECT_NE(displayFree, 0u) << "the display was given back";
    EXPECT_EQ(kvDeleteSurfaceConnection(displayFree), 0);

    words.destination = display;
    ASSERT_EQ(kvSetPipeParams(pipe, Block(BytesOf(words)).data()), 0);
    EXPECT_EQ(kvDeletePipeStage(pipe), 0);
    // Deleting the pipe while it still has a display gives back both of its slots, leaving only
    // the direct connection's.
    EXPECT_EQ(FreeSlots(device), kSlots - 1) << "the pipe gave back its slot and its output slot";
    EXPECT_EQ(kvDeleteSurfaceConnection(elsewhere), 0);
    EXPECT_EQ(kvDeleteDest(connectedElsewhere), 0);
    EXPECT_EQ(kvDeleteDest(display), 0);
    // The display is deleted before the memory it was made from is freed.
    EXPECT_EQ(kvFreeDeviceMemory(memory), 0);
}

// One payload that names device memory, and the payload area the DSP is sent for it.
struct AddressCase {
    const char *name;
    const GUID *pipe;
    std::vector<uint8_t> payload;
    bool accepted;
    std::vector<uint8_t> sent;
};

TEST_F(Pipes, PayloadsNamingDeviceMemoryReachTheDspAsBusAddresses) {
    constexpr uint16_t kPitch = 64, kLines = 48;
    // 64 × 48 × 2 = 6144 bytes: a 3072-byte luma plane and two 1536-byte (32 × 48) chroma planes.
    const KvHandle memory = kvAllocateDeviceMemory(0, kPitch * kLines * 2);  // a planar 4:2:2 image
    ASSERT_NE(memory, 0u);
    const uint32_t a = BusAddressOf(memory);

    korvo::wire::RegionPipeRequest region{KV_FORMAT_YUV422_PLANAR, kPitch, kLines, memory, 11, 7, 42, 30};
    // The plane addresses: 459 = 7 lines of pitch 64 plus 11; 229 = 7 lines of pitch 32 plus 5,
    // after the 3072-byte luma plane and, for the last plane, also after the 1536-byte first
    // chroma plane; 31 and 23 are 42 − 11 and 30 − 7, halved to 15 for chroma as 11 is to 5.
    korvo::wire::RegionPipePayload planes{3,
                                          {11, 5, 5},
                                          {7, 7, 7},
                                          {23, 23, 23},
                                          {31, 15, 15},
                                          {64, 32, 32},
                                          {a + 459, a + 3072 + 229, a + 3072 + 1536 + 229}};
    korvo::wire::RegionPipeRequest otherFormat = region;
    otherFormat.format = KV_FORMAT_YUY2;
    korvo::wire::RegionPipeRequest noMemory = region;
    noMemory.memory = 0;
    const uint32_t words[] = {0x11, 0x22, 0x33, memory, 0x55};
    // Word 3, the memory handle, becomes its bus address, and the fifth word is expected zero in
    // the area the DSP holds.
    const uint32_t sentWords[] = {0x11, 0x22, 0x33, a};
    const uint32_t noBlock[] = {0x11, 0x22, 0x33, 0, 0x55};
    const uint32_t noBlockSent[] = {0x11, 0x22, 0x33, 0};
    const uint32_t notMemory[] = {0x11, 0x22, 0x33, device};
    const AddressCase cases[] = {
        {"region", &KV_PIPE_REGION, BytesOf(region), true, Area(BytesOf(planes))},
        {"region of another format", &KV_PIPE_REGION, BytesOf(otherFormat), false, {}},
        {"region without memory", &KV_PIPE_REGION, BytesOf(noMemory), false, {}},
        {"code 12", &KV_PIPE_CODE12, BytesOf(words), true, Area(BytesOf(sentWords))},
        {"code 12 without memory", &KV_PIPE_CODE12, BytesOf(noBlock), true, Area(BytesOf(noBlockSent))},
        {"code 12 naming something else", &KV_PIPE_CODE12, BytesOf(notMemory), false, {}},
    };
    for (const AddressCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A pipe with parameters the DSP takes, then the case's parameters.
        const KvHandle pipe =
            kvCreatePipeStage(device, c.pipe, Block(cases[c.pipe == &KV_PIPE_REGION ? 0 : 3].payload).data());
        ASSERT_NE(pipe, 0u);
        const uint32_t slot = uint32_t(SlotOf(pipe));
        const std::vector<uint8_t> before = ReadPipes(emulator, 0)[slot].params;
        EXPECT_EQ(kvSetPipeParams(pipe, Block(c.payload).data()), c.accepted ? 0 : -1);
        // A refused payload leaves the parameters the DSP already held.
        EXPECT_EQ(ReadPipes(emulator, 0)[slot].params, c.accepted ? c.sent : before);
        EXPECT_EQ(kvDeletePipeStage(pipe), 0);
    }
    EXPECT_EQ(kvFreeDeviceMemory(memory), 0);
}

TEST_F(Pipes, Code3RunsOnlyOnTheAnalogBoards) {
    struct ModelCase {
        const GUID *model;
        bool runs;
    };
    const ModelCase cases[] = {{&KVDEVICE_ALDER, true}, {&KVDEVICE_BIRCH, false}, {&KVDEVICE_CEDAR, true}};
    for (const ModelCase &c : cases) {
        // Alder reuses the fixture's device; the other models are opened at their own index 0 and
        // closed after.
        KvHandle board = c.model == &KVDEVICE_ALDER ? device : kvOpenDevice(c.model, 0);
        ASSERT_NE(board, 0u);
        const KvHandle pipe = kvCreatePipeStage(board, &KV_PIPE_CODE3, Block(Pattern(8)).data());
        EXPECT_EQ(pipe != 0, c.runs) << (c.runs ? "refused" : "made") << " on board model " << std::hex
                                     << c.model->Data1;
        if (pipe) {
            EXPECT_EQ(kvDeletePipeStage(pipe), 0);
        }
        if (board != device) {
            EXPECT_EQ(kvCloseDevice(board), 0);
        }
    }
}

TEST_F(Pipes, ADeviceSourceFeedsItselfUntilItIsDeleted) {
    // A device source runs at once: code 9 with its own slot as source, unlike a board pipe that
    // waits for a feed.
    const KvHandle source = kvCreateDeviceSource(device, &KV_PIPE_CODE9, Block(Pattern(8)).data());
    ASSERT_NE(source, 0u);
    const uint32_t slot = uint32_t(SlotOf(source));
    PipeSlot running = ReadPipes(emulator, 0)[slot];
    EXPECT_EQ(running.code, 9u);
    EXPECT_EQ(running.source, slot);
    EXPECT_EQ(running.params, Area(Pattern(8)));
    EXPECT_EQ(FreeSlots(device), kSlots - 1);
    EXPECT_EQ(kvCreateSurfaceConnection(device, source), 0u) << "it has its source";

    // The board handle itself is not a device source, so deleting it as one fails.
    EXPECT_EQ(kvDeleteDeviceSource(device), -1) << "not a device source";
    EXPECT_EQ(kvDeleteDeviceSource(source), 0);
    // Deleting disconnects the slot and frees it.
    EXPECT_EQ(ReadPipes(emulator, 0)[slot].code, 0u) << "disconnected";
    EXPECT_EQ(FreeSlots(device), kSlots);
    EXPECT_EQ(kvDeleteDeviceSource(source), -1);

    // A device source deleted as a plain pipe stops all the same.
    const KvHandle again = kvCreateDeviceSource(device, &KV_PIPE_CODE9, Block(Pattern(8)).data());
    ASSERT_NE(again, 0u);
    EXPECT_EQ(kvDeletePipeStage(again), 0);
    EXPECT_EQ(ReadPipes(emulator, 0)[uint32_t(slot)].code, 0u);
    EXPECT_EQ(FreeSlots(device), kSlots);
}

// The ways a pipe and its two connections can end, in turn.
enum class EndOrder { kFeedDestinationPipe, kPipeDestinationFeed, kDestinationPipeFeed };

TEST_F(Pipes, APipeHoldsItsSlotWhileItLivesAndGivesItBackOnce) {
    const KvHandle input = kvSetDeviceInput(device, &KV_SOURCE_CONFIG_COMPOSITE_NTSC, 0, 0);
    ASSERT_NE(input, 0u);
    std::vector<uint8_t> buffer(64 * 48 * 4);
    const KvHandle dest = kvCreateDestFromBuffer(buffer.data(), 64, 48, KV_FORMAT_RGB32);
    const EndOrder orders[] = {EndOrder::kFeedDestinationPipe, EndOrder::kPipeDestinationFeed,
                               EndOrder::kDestinationPipeFeed};
    // Twelve rounds give four of each order via round % 3, and each round must end with all slots
    // free or later rounds count wrong.
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const KvHandle pipe = kvCreatePipeStage(device, &KV_PIPE_CODE2, Block(Pattern(8)).data());
        ASSERT_NE(pipe, 0u);
        const uint32_t slot = uint32_t(SlotOf(pipe));
        KvHandle feed = kvCreateSurfaceConnection(input, pipe);
        ASSERT_NE(feed, 0u);
        // Being fed sets the slot running code 2.
        EXPECT_EQ(ReadPipes(emulator, 0)[slot].code, 2u);
        EXPECT_EQ(kvCreateSurfaceConnection(device, pipe), 0u) << "one source at a time";
        const KvHandle out = kvCreateSurfaceConnection(pipe, dest);
        ASSERT_NE(out, 0u);
        EXPECT_EQ(FreeSlots(device), kSlots - 2);

        EXPECT_EQ(kvDeleteSurfaceConnection(feed), 0);
        EXPECT_EQ(ReadPipes(emulator, 0)[slot].code, 0u);
        // The count is unchanged without the feed, so the two slots taken belong to the pipe and
        // its output connection.
        EXPECT_EQ(FreeSlots(device), kSlots - 2) << "the pipe keeps its slot without a source";
        feed = kvCreateSurfaceConnection(input, pipe);
        ASSERT_NE(feed, 0u) << "and can be fed again";

        switch (orders[round % 3]) {
        case EndOrder::kFeedDestinationPipe:
            EXPECT_EQ(kvDeleteSurfaceConnection(feed), 0);
            EXPECT_EQ(kvDeleteSurfaceConnection(out), 0);
            EXPECT_EQ(kvDeletePipeStage(pipe), 0);
            break;
        case EndOrder::kPipeDestinationFeed:
            EXPECT_EQ(kvDeletePipeStage(pipe), 0);
            // The pipe's handle is gone, yet both slots stay held until its connections are
            // deleted.
            EXPECT_EQ(FreeSlots(device), kSlots - 2) << "the connections keep the pipe";
            EXPECT_EQ(kvDeleteSurfaceConnection(out), 0);
            EXPECT_EQ(kvDeleteSurfaceConnection(feed), 0);
            break;
        case EndOrder::kDestinationPipeFeed:
            EXPECT_EQ(kvDeleteSurfaceConnection(out), 0);
            EXPECT_EQ(kvDeletePipeStage(pipe), 0);
            EXPECT_EQ(kvDeleteSurfaceConnection(feed), 0);
            break;
        }
        EXPECT_EQ(FreeSlots(device), kSlots);
    }

    // Pipes and connections share the sixteen slots.
    std::vector<KvHandle> pipes;
    for (uint32_t i = 0; i < kSlots; ++i)
        pipes.push_back(kvCreatePipeStage(device, &KV_PIPE_CODE2, Block(Pattern(8)).data()));
    // All sixteen pipes were made; none returned 0.
    EXPECT_EQ(std::count(pipes.begin(), pipes.end(), 0u), 0);
    EXPECT_EQ(kvCreatePipeStage(device, &KV_PIPE_CODE2, Block(Pattern(8)).data()), 0u) << "a seventeenth";
    // With every slot held by pipes, a direct connection is refused too; freeing one pipe lets
    // exactly one in.
    EXPECT_EQ(kvCreateSurfaceConnection(device, dest), 0u);
    EXPECT_EQ(kvDeletePipeStage(pipes.back()), 0);
    pipes.pop_back();
    const KvHandle last = kvCreateSurfaceConnection(device, dest);
    EXPECT_NE(last, 0u);
    EXPECT_EQ(kvDeleteSurfaceConnection(last), 0);
    for (KvHandle pipe : pipes) EXPECT_EQ(kvDeletePipeStage(pipe), 0);
    EXPECT_EQ(FreeSlots(device), kSlots);
    EXPECT_EQ(kvDeleteDest(dest), 0);
}

TEST_F(Pipes, FramesPassThroughAPipeIntoItsDestinations) {
    constexpr int kWidth = 720, kHeight = 480;
    const KvHandle input = kvSetDeviceInput(device, &KV_SOURCE_CONFIG_COMPOSITE_NTSC, 0, 0);
    const KvHandle pipe = kvCreatePipeStage(device, &KV_PIPE_CODE8, Block(Pattern(8)).data());
    ASSERT_NE(pipe, 0u);
    std::vector<uint8_t> buffer(kWidth * kHeight * 4);
    const KvHandle dest = kvCreateDestFromBuffer(buffer.data(), kWidth, kHeight, KV_FORMAT_RGB32);
    FrameGate gate;
    ASSERT_EQ(kvSetDestCallback(dest, &FrameGate::Callback, &gate), 0);
    const KvHandle feed = kvCreateSurfaceConnection(input, pipe);
    // The pipe's source is the pipe itself, as the first test checks, so its output connection
    // starts there.
    const KvHandle out = kvCreateSurfaceConnection(kvGetPipeSource(pipe), dest);
    ASSERT_NE(feed, 0u);
    ASSERT_NE(out, 0u);

    uint32_t source = 0;
    gate.RunInsideNext([&](const KvFrameInfo &info) {
        // eventWord2 of the frame's info is compared with the pipe's slot, showing the frame came
        // through the pipe.
        source = info.eventWord2;
        return 0;
    });
    // 1 starts capture and 0 stops it.
    ASSERT_EQ(kvCapture(device, 1), 0);
    ASSERT_TRUE(gate.WaitUntilActionRan());
    EXPECT_EQ(source, uint32_t(SlotOf(pipe))) << "the destination's source is the pipe";
    std::vector<uint8_t> image = NextImage(gate, dest, buffer.size());
    EXPECT_EQ(kvCapture(device, 0), 0);
    EXPECT_GE(ColoursOnLine(image, kWidth, kHeight / 3), 7u) << "colour bars";

    EXPECT_EQ(kvDeleteSurfaceConnection(out), 0);
    EXPECT_EQ(kvDeleteSurfaceConnection(feed), 0);
    EXPECT_EQ(kvDeletePipeStage(pipe), 0);
    EXPECT_EQ(kvDeleteDest(dest), 0);
}

TEST_F(Pipes, TheVideoOutputPipeShowsFramesInItsDisplay) {
    constexpr int kWidth = 720, kHeight = 480;
    std::vector<uint8_t> screen(kWidth * kHeight * 4);
    const KvHandle display = kvCreateDestFromBuffer(screen.data(), kWidth, kHeight, KV_FORMAT_RGB32);
    FrameGate gate;
    ASSERT_EQ(kvSetDestCallback(display, &FrameGate::Callback, &gate), 0);
    korvo::wire::VideoOutputPipePayload words{};
    words.format = KV_FORMAT_RGB32;
    // Pageable memory kind, with an ordinary buffer destination as display, unlike the
    // device-memory display of the earlier test.
    words.memoryKind = korvo::wire::kMemoryPageable;
    words.destination = display;
    const KvHandle pipe = kvCreatePipeStage(device, &KV_PIPE_VIDEO_OUTPUT, Block(BytesOf(words)).data());
    ASSERT_NE(pipe, 0u);
    const KvHandle feed =
        kvCreateSurfaceConnection(kvSetDeviceInput(device, &KV_SOURCE_CONFIG_COMPOSITE_NTSC, 0, 0), pipe);
    ASSERT_NE(feed, 0u);

    ASSERT_EQ(kvCapture(device, 1), 0);
    std::vector<uint8_t> first = NextImage(gate, display, screen.size());
    std::vector<uint8_t> second = NextImage(gate, display, screen.size());
    EXPECT_EQ(kvCapture(device, 0), 0);
    EXPECT_GE(ColoursOnLine(first, kWidth, kHeight / 3), 7u) << "colour bars";
    // Two successive images must differ, so the display is updated frame after frame rather than
    // once.
    EXPECT_NE(first, second) << "frame after frame, each handed back";

    EXPECT_EQ(kvDeleteSurfaceConnection(feed), 0);
    EXPECT_EQ(kvDeletePipeStage(pipe), 0);
    // Deleted after the pipe that named it as its display.
    EXPECT_EQ(kvDeleteDest(display), 0);
}

}  // namespace
