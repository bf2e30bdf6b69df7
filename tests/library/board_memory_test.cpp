// Memory the board writes into: how the page list of a locked buffer is described, board
// buffers and page tables on emulated boards, and destinations locking their memory for them.
#include "board/dm642_buffers.h"
#include "core/destination_interfaces.h"
#include "core/device_interfaces.h"
#include "driver/device_memory.h"
#include "emulator_process.h"

#include <korvo/korvo.h>

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace korvo;
using korvo::test::RunningEmulator;
using korvo::test::TempDir;

constexpr uint32_t kPage = 4096;

// --- The page list's runs ----------------------------------------------------------------

struct RunsCase {
    const char *name;
    uint32_t pageCount;
    uint32_t firstPageBytes;
    std::vector<PageRun> runs;  // empty: refused
};

// Word k of a locked buffer: the bus address of its page k (word 0: of its first byte).
std::vector<uint32_t> PageWords(uint32_t count, uint32_t firstPageBytes) {
    std::vector<uint32_t> words(count);
    for (uint32_t k = 0; k < count; ++k) words[k] = 0x40000000 + k * 0x3000;
    words[0] += kPage - firstPageBytes;
    return words;
}

void PrintTo(const RunsCase &c, std::ostream *out) { *out << c.name; }

class PageListRunsTest : public ::testing::TestWithParam<RunsCase> {};

TEST_P(PageListRunsTest, DescribeWhereTheListLies) {
    const RunsCase &c = GetParam();
    const std::vector<uint32_t> words = PageWords(c.pageCount, c.firstPageBytes);
    std::vector<PageRun> runs;
    const HRESULT hr = PageListRuns(words.data(), c.pageCount, c.firstPageBytes, kPage, runs);
    if (c.runs.empty()) {
        EXPECT_EQ(hr, E_FAIL);
        return;
    }
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(runs.size(), c.runs.size());
    for (size_t k = 0; k < runs.size(); ++k) {
        EXPECT_EQ(runs[k].address, words[k]) << k;
        EXPECT_EQ(runs[k].length, c.runs[k].length) << k;
    }
}

const uint32_t kLongList = 16 * 1024;  // words: 64 KiB of list

INSTANTIATE_TEST_SUITE_P(BoardBuffers, PageListRunsTest,
                         ::testing::Values(
                             // 1 MiB from 0x100 into a page: 257 pages, a 1028-byte list inside the first page.
                             RunsCase{"OneRun", 257, 0xF00, {{0, 1028}}},
                             // 0x10 bytes before a page end: the list goes on in the buffer's second page.
                             RunsCase{"TwoRuns", 64, 0x10, {{0, 0x10}, {0, 0xF0}}},
                             // A list of 4 + 15 pages' bytes takes all 16 runs; 4 bytes more is one run too many.
                             RunsCase{"SixteenRuns",
                                      15 * 1024 + 1,
                                      4,
                                      {{0, 4},
                                       {0, kPage},
                                       {0, kPage},
                                       {0, kPage},
                                       {0, kPage},
                                       {0, kPage},
                                       {0, kPage},
                                       {0, kPage},
                                       {0, kPage},
                                       {0, kPage},
                                       {0, kPage},
                                       {0, kPage},
                                       {0, kPage},
                                       {0, kPage},
                                       {0, kPage},
                                       {0, kPage}}},
                             RunsCase{"SeventeenRunsAreRefused", kLongList + 1, 4, {}}),
                         [](const auto &info) { return info.param.name; });

// --- On emulated boards ------------------------------------------------------------------

// Page-aligned memory of its own.
struct Region {
    explicit Region(size_t bytes) : size(bytes) {
        base = static_cast<uint8_t *>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (base == MAP_FAILED) throw std::bad_alloc();
    }
    ~Region() { munmap(base, size); }
    uint8_t *base;
    size_t size;
};

template <typename T>
ComPtr<T> As(IUnknown *object, const GUID &iid) {
    auto result = QueryAs<T>(object, iid);
    EXPECT_TRUE(result) << "interface missing";
    return result;
}

uint32_t IdOf(IUnknown *buffer) {
    uint32_t id = 0;
    if (auto b = As<IDM642Buffer>(buffer, IID_IDM642Buffer)) {
        EXPECT_EQ(b->GetId(&id), S_OK);
    }
    return id;
}

struct TableInfo {
    GUID board{};
    uint32_t id = 0;
};

TableInfo InfoOf(IUnknown *table) {
    TableInfo info;
    if (auto t = As<IDM642PageTable>(table, IID_IDM642PageTable)) {
        EXPECT_EQ(t->GetInfo(&info.board, &info.id), S_OK);
    }
    return info;
}

TableInfo BoundTable(IUnknown *buffer) {
    auto paged = As<IPagedDeviceBuffer>(buffer, IID_IPagedDeviceBuffer);
    ComPtr<IPageTable> table;
    if (paged) {
        EXPECT_EQ(paged->GetPageTable(table.put()), S_OK);
    }
    if (!table) return {};
    return InfoOf(table.get());
}

// Two boards, opened by every test. One machine serves the whole suite: the library scans
// the boards and collects device memory once per process.
class OnBoards : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home = new TempDir;
        setenv("XDG_CONFIG_HOME", home->Path().c_str(), 1);
        emulator = new RunningEmulator({"--boards", "alder:2,alder:2"});
    }
    static void TearDownTestSuite() {
        delete emulator;
        delete home;
    }
    void SetUp() override {
        for (int i = 0; i < 2; ++i) {
            devices[i] = kvOpenDevice(&KVDEVICE_ALDER, i);
            ASSERT_NE(devices[i], 0u);
            ASSERT_EQ(kvGetInterfaceFromHandle(devices[i], &IID_IBaseDevice5, boards[i].put_void()), S_OK);
        }
    }
    void TearDown() override {
        for (int i = 0; i < 2; ++i) {
            boards[i].reset();
            if (devices[i]) {
                EXPECT_EQ(kvCloseDevice(devices[i]), 0);
            }
        }
    }

    static inline TempDir *home = nullptr;
    static inline RunningEmulator *emulator = nullptr;
    KvHandle devices[2] = {};
    ComPtr<IBaseDevice5> boards[2];
};

TEST_F(OnBoards, PagedBuffersLockTheirPagesAndTakeATable) {
    struct Case {
        uint32_t offset;  // into a page
        uint32_t length;
        uint32_t pages;
    } cases[] = {{0x100, 0x100000, 257}, {kPage - 0x10, 0x10 + 63 * kPage, 64}};
    Region region(0x100000 + 2 * kPage);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offset);
        uint8_t *buffer = region.base + c.offset;
        ComPtr<IUnknown> paged;
        ASSERT_EQ(boards[0]->AllocPagedBuffer(buffer, c.length, paged.put()), S_OK);
        auto *words = reinterpret_cast<const uint32_t *>(buffer);
        EXPECT_EQ(words[0] % kPage, c.offset);  // the list's first word: the buffer's first byte
        EXPECT_EQ(words[c.pages - 1] % kPage, 0u);
        EXPECT_NE(words[c.pages - 1], 0u);
        EXPECT_TRUE(wire::ValidObjectId(IdOf(paged.get())));
        EXPECT_TRUE(As<IDM642PagedBuffer>(paged.get(), IID_IDM642PagedBuffer));
        EXPECT_TRUE(wire::ValidObjectId(BoundTable(paged.get()).id));
    }
    ComPtr<IUnknown> none;
    EXPECT_EQ(boards[0]->AllocPagedBuffer(nullptr, kPage, none.put()), E_POINTER);
    EXPECT_EQ(boards[0]->AllocPagedBuffer(region.base, kPage, nullptr), E_POINTER);
}

TEST_F(OnBoards, APageTableOfAnotherBoardIsRefused) {
    Region region(4 * kPage);
    ComPtr<IUnknown> paged;
    ASSERT_EQ(boards[0]->AllocPagedBuffer(region.base, 4 * kPage, paged.put()), S_OK);
    const TableInfo bound = BoundTable(paged.get());
    ComPtr<IPageTable> sameBoard, otherBoard;
    ASSERT_EQ(boards[0]->AllocPageTable(4 * 4, sameBoard.put()), S_OK);
    ASSERT_EQ(boards[1]->AllocPageTable(4 * 4, otherBoard.put()), S_OK);
    EXPECT_EQ(InfoOf(sameBoard.get()).board, bound.board);
    EXPECT_FALSE(InfoOf(otherBoard.get()).board == bound.board);

    auto buffer = As<IPagedDeviceBuffer>(paged.get(), IID_IPagedDeviceBuffer);
    EXPECT_EQ(buffer->SetPageTable(otherBoard.get()), E_FAIL);
    EXPECT_EQ(BoundTable(paged.get()).id, bound.id);  // the previous table stays
    EXPECT_EQ(buffer->SetPageTable(nullptr), E_FAIL);
    EXPECT_EQ(buffer->SetPageTable(sameBoard.get()), S_OK);
    EXPECT_EQ(BoundTable(paged.get()).id, InfoOf(sameBoard.get()).id);
}

TEST_F(OnBoards, AFlatBufferTheBoardRefusesMakesNoObject) {
    // No host memory lies at this bus address, so the DSP answers with an invalid id.
    IUnknown *flat = reinterpret_cast<IUnknown *>(uintptr_t(1));
    EXPECT_EQ(boards[0]->AllocFlatBuffer(0xF0000000, kPage, &flat), E_FAIL);
    EXPECT_EQ(flat, nullptr);
    EXPECT_EQ(boards[0]->AllocFlatBuffer(0xF0000000, kPage, nullptr), E_POINTER);
}

// --- Destinations locking their memory ------------------------------------------------------

ComPtr<IDestinationDescriptor5> Dest(KvHandle handle) {
    ComPtr<IDestinationDescriptor5> dest;
    EXPECT_EQ(kvGetInterfaceFromHandle(handle, &IID_IDestinationDescriptor5, dest.put_void()), S_OK);
    return dest;
}

wire::DestDescriptor DescriptorOf(IDestinationDescriptor5 *dest) {
    wire::DestDescriptor d{};
    EXPECT_EQ(dest->GetDescriptor(&d), S_OK);
    return d;
}

ComPtr<IUnknown> MemoryObjectOf(IDestinationDescriptor5 *dest) {
    ComPtr<IUnknown> memory;
    EXPECT_EQ(dest->GetMemoryObject(memory.put()), S_OK);
    return memory;
}

TEST_F(OnBoards, OrdinaryMemoryIsLockedPageByPageOverEveryPlane) {
    // Planar 4:2:0 of 64 × 64: plane 0 fills the first page, planes 1 and 2 half the second.
    Region region(4 * kPage);
    KvHandle handle = kvCreateDestFromBuffer(region.base, 64, 64, KV_FORMAT_YUV420_PLANAR);
    auto dest = Dest(handle);
    ASSERT_TRUE(dest);
    EXPECT_EQ(DescriptorOf(dest.get()).memoryKind, wire::kMemoryPageable);
    EXPECT_FALSE(MemoryObjectOf(dest.get()));

    ASSERT_EQ(dest->LockMemory(boards[0].get(), kLockForBoard), S_OK);
    auto *words = reinterpret_cast<const uint32_t *>(region.base);
    EXPECT_EQ(DescriptorOf(dest.get()).buffers[0].physAddress, words[0]);
    EXPECT_NE(words[1], 0u);  // the second page, with the chroma planes, is locked too
    EXPECT_EQ(words[1] % kPage, 0u);
    EXPECT_EQ(words[2], 0u);
    auto memory = MemoryObjectOf(dest.get());
    ASSERT_TRUE(memory);
    EXPECT_TRUE(As<IDM642PagedBuffer>(memory.get(), IID_IDM642PagedBuffer));
    EXPECT_TRUE(wire::ValidObjectId(IdOf(memory.get())));
    // The memory is the board's until it is unlocked.
    EXPECT_EQ(dest->LockMemory(boards[1].get(), kLockForBoard), E_FAIL);

    ASSERT_EQ(dest->UnlockMemory(), S_OK);
    EXPECT_FALSE(MemoryObjectOf(dest.get()));
    EXPECT_EQ(dest->LockMemory(boards[1].get(), kLockForBoard), S_OK);
    EXPECT_EQ(dest->UnlockMemory(), S_OK);
    memory.reset();
    dest.reset();
    EXPECT_EQ(kvDeleteDest(handle), 0);
}

TEST_F(OnBoards, DeviceMemoryIsOneFlatBuffer) {
    KvHandle memory = kvAllocateDeviceMemory(0, 64 * 64 * 4);
    ASSERT_NE(memory, 0u);
    uint32_t physical = 0;
    {
        ComPtr<IDeviceMemory> block;
        ASSERT_EQ(kvGetInterfaceFromHandle(memory, &IID_IDeviceMemory, block.put_void()), S_OK);
        ASSERT_EQ(block->GetPhysicalAddress(&physical, nullptr), S_OK);
    }
    KvHandle handle = kvCreateDestFromDeviceMemory(memory, 64, 64, KV_FORMAT_RGB32);
    auto dest = Dest(handle);
    ASSERT_TRUE(dest);
    EXPECT_EQ(DescriptorOf(dest.get()).memoryKind, wire::kMemoryContiguous);
    EXPECT_EQ(DescriptorOf(dest.get()).buffers[0].size, 0u);

    ASSERT_EQ(dest->LockMemory(boards[0].get(), kLockForBoard), S_OK);
    EXPECT_EQ(DescriptorOf(dest.get()).buffers[0].physAddress, physical);
    auto flat = MemoryObjectOf(dest.get());
    ASSERT_TRUE(flat);
    EXPECT_TRUE(As<IDM642FlatBuffer>(flat.get(), IID_IDM642FlatBuffer));
    EXPECT_TRUE(wire::ValidObjectId(IdOf(flat.get())));
    EXPECT_EQ(dest->UnlockMemory(), S_OK);
    flat.reset();
    dest.reset();
    EXPECT_EQ(kvDeleteDest(handle), 0);
    EXPECT_EQ(kvFreeDeviceMemory(memory), 0);
}

TEST_F(OnBoards, TheBoardWritesNoMoreThanTheBufferHolds) {
    Region region(4 * kPage);
    // A code nobody knows is 32-bit, but the buffer was sized from its low byte: 1 byte a pixel.
    KvHandle small = kvCreateDestFromBuffer(region.base, 32, 32, 0x08);
    auto smallDest = Dest(small);
    EXPECT_EQ(smallDest->LockMemory(boards[0].get(), kLockForBoard), E_FAIL);
    EXPECT_FALSE(MemoryObjectOf(smallDest.get()));

    // While locked, new parameters may not reach past what was locked.
    KvHandle handle = kvCreateDestFromBufferEx(region.base, int(region.size), 16, 16, KV_FORMAT_RGB32);
    auto dest = Dest(handle);
    ASSERT_EQ(dest->LockMemory(boards[0].get(), kLockForBoard), S_OK);
    EXPECT_EQ(kvSetDestParams(handle, 0, 0, 32, 32), -1);
    EXPECT_EQ(DescriptorOf(dest.get()).buffers[0].width, 16);
    EXPECT_EQ(kvSetDestParams(handle, 0, 0, 8, 8), 0);  // not connected: nothing to tell the board
    EXPECT_EQ(dest->UnlockMemory(), S_OK);
    EXPECT_EQ(kvSetDestParams(handle, 0, 0, 32, 32), 0);
    smallDest.reset();
    dest.reset();
    kvDeleteDest(small);
    kvDeleteDest(handle);
}

// --- Frames into locked memory ---------------------------------------------------------------

const GUID &kComposite = KV_SOURCE_CONFIG_COMPOSITE_NTSC;

// The frames a destination's callback saw.
struct Frames {
    static int32_t Count(void *context, const KvFrameInfo *info) {
        auto *frames = static_cast<Frames *>(context);
        frames->width = info->width;
        frames->height = info->height;
        ++frames->seen;
        return 0;
    }
    bool WaitFor(int count) {
        return test::WaitUntil([&] { return seen >= count; });
    }
    std::atomic<int> seen = 0;
    std::atomic<uint32_t> width = 0, height = 0;
};

// Captures from the first board's composite input into `dest` until `frames` saw `count`.
KvHandle Connect(KvHandle device, KvHandle dest, Frames &frames) {
    EXPECT_EQ(kvSetDestCallback(dest, &Frames::Count, &frames), 0);
    KvHandle connection = kvCreateSurfaceConnection(kvSetDeviceInput(device, &kComposite, 0, 0), dest);
    EXPECT_NE(connection, 0u);
    EXPECT_EQ(kvCapture(device, 1), 0);
    return connection;
}

bool AllBytesAre(const uint8_t *bytes, size_t count, uint8_t value) {
    return std::all_of(bytes, bytes + count, [&](uint8_t b) { return b == value; });
}

TEST_F(OnBoards, PlanarFramesReachEveryPlane) {
    constexpr int w = 720, h = 480;
    constexpr size_t lumaBytes = size_t(w) * h, chromaBytes = lumaBytes / 4;
    Region region(lumaBytes + 2 * chromaBytes + kPage);
    std::memset(region.base, 0xEE, region.size);
    KvHandle dest = kvCreateDestFromBuffer(region.base, w, h, KV_FORMAT_YUV420_PLANAR);
    Frames frames;
    KvHandle connection = Connect(devices[0], dest, frames);
    ASSERT_TRUE(frames.WaitFor(1));
    EXPECT_EQ(kvCapture(devices[0], 0), 0);
    EXPECT_EQ(kvDeleteSurfaceConnection(connection), 0);
    // The end of the last plane was written too: its pages were locked with the rest.
    const uint8_t *secondChroma = region.base + lumaBytes + chromaBytes;
    EXPECT_FALSE(AllBytesAre(secondChroma + chromaBytes - kPage, kPage, 0xEE));
    EXPECT_TRUE(AllBytesAre(secondChroma + chromaBytes, kPage, 0xEE));  // and nothing after it
    EXPECT_EQ(kvDeleteDest(dest), 0);
}

TEST_F(OnBoards, NewParametersOfAConnectedDestinationReachTheBoard) {
    Region region(64 * 48 * 4);
    KvHandle dest = kvCreateDestFromBufferEx(region.base, int(region.size), 64, 48, KV_FORMAT_RGB32);
    Frames frames;
    KvHandle connection = Connect(devices[0], dest, frames);
    ASSERT_TRUE(frames.WaitFor(1));
    EXPECT_EQ(frames.width, 64u);
    EXPECT_EQ(kvSetDestParams(dest, 0, 0, 32, 24), 0);
    const int before = frames.seen;
    ASSERT_TRUE(frames.WaitFor(before + 2));  // a frame may have been under way
    EXPECT_EQ(frames.width, 32u);
    EXPECT_EQ(frames.height, 24u);
    EXPECT_EQ(kvSetDestParams(dest, 0, 0, 128, 96), -1);  // more than was locked
    EXPECT_EQ(kvCapture(devices[0], 0), 0);
    EXPECT_EQ(kvDeleteSurfaceConnection(connection), 0);
    EXPECT_EQ(kvDeleteDest(dest), 0);
}

}  // namespace
