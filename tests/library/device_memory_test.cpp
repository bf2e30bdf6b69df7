// Device memory: the block list with blocks added by hand, then the manager and the exports
// against the blocks of an emulated driver.
#include "driver/device_memory.h"

#include "core/handle_manager.h"
#include "emulator_process.h"

#include <korvo/korvo.h>

#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace korvo;
using korvo::test::RunningEmulator;

// One mebibyte, 0x100000 bytes. It is used as a block length in the first list case.
constexpr uint32_t kMiB = 0x100000;

// Process addresses for blocks added by hand; nothing is ever written through them.
uint8_t *At(uintptr_t address) { return reinterpret_cast<uint8_t *>(address); }

// A comparable, printable copy of one block record. It holds the process address as an integer so
// expected lists can be written as plain numbers.
struct Piece {
    uint32_t physical;
    uintptr_t user;
    uint32_t length;
    bool inUse;
    // The defaulted comparison compares all four fields, so the lists must agree on bus address,
    // process address, length and state.
    bool operator==(const Piece &) const = default;
};

// Lets gtest print a Piece in hex when list comparisons fail.
std::ostream &operator<<(std::ostream &out, const Piece &p) {
    return out << std::hex << "{" << p.physical << ", " << p.user << ", " << p.length << ", " << p.inUse << "}";
}

// Snapshots the records in the order Blocks() yields them, which is the order every expected list
// is written in.
std::vector<Piece> ListOf(DeviceMemoryManager &memory) {
    std::vector<Piece> pieces;
    for (const MemoryBlock &b : memory.Blocks())
        pieces.push_back({b.physical, reinterpret_cast<uintptr_t>(b.user), b.length, b.inUse});
    return pieces;
}

// Reads the bus address of an allocation through its IDeviceMemory interface. A handle that is not
// device memory records a test failure and yields 0.
uint32_t PhysicalOf(KvHandle handle) {
    auto block = InterfaceFromHandle<IDeviceMemory>(handle, IID_IDeviceMemory);
    uint32_t physical = 0;
    if (!block) {
        ADD_FAILURE() << "handle " << handle << " is no device memory";
        return 0;
    }
    EXPECT_EQ(block->GetPhysicalAddress(&physical, nullptr), S_OK);
    return physical;
}

// Each case starts from the blocks given, allocates in order, frees some allocations (by
// their index), allocates again, and ends with the list expected.
struct ListCase {
    const char *name;
    std::vector<Piece> blocks;
    std::vector<uint32_t> allocations;
    std::vector<uint32_t> expectedPhysical;  // of each allocation, 0 = refused
    std::vector<size_t> frees;
    std::vector<Piece> expected;
};

// Each case runs on a fresh manager. Case one, traced: two 0x80000 allocations fill the first 1
// MiB block exactly and leave a free record of no bytes at 0x10100000. The third allocation passes
// that record and takes the front of the second block, which splits off a free 0x80000 remainder
// at 0x20080000.
TEST(DeviceMemoryList, AllocatesFirstFitAndMergesOnlyWhatIsContiguous) {
    const ListCase cases[] = {
        {"first fit skips the empty remainder of the first block",
         {{0x10000000, 0x40000000, kMiB, false}, {0x20000000, 0x50000000, kMiB, false}},
         {0x80000, 0x80000, 0x80000},
         {0x10000000, 0x10080000, 0x20000000},
         {},
         {{0x10000000, 0x40000000, 0x80000, true},
          {0x10080000, 0x40080000, 0x80000, true},
          {0x10100000, 0x40100000, 0, false},
          {0x20000000, 0x50000000, 0x80000, true},
          {0x20080000, 0x50080000, 0x80000, false}}},
        {"an exact fit leaves a free record of no bytes; no bytes are no allocation",
         {{0x10000000, 0x40000000, 0x1000, false}},
         {0, 0x1000, 1, 0},
         {0, 0x10000000, 0, 0},
         {},
         {{0x10000000, 0x40000000, 0x1000, true}, {0x10001000, 0x40001000, 0, false}}},
        {"the middle alone merges nothing; its neighbours then merge all into one",
         {{0x10000000, 0x40000000, 0x4000, false}},
         {0x1000, 0x1000, 0x1000},
         {0x10000000, 0x10001000, 0x10002000},
         {1},
         {{0x10000000, 0x40000000, 0x1000, true},
          {0x10001000, 0x40001000, 0x1000, false},
          {0x10002000, 0x40002000, 0x1000, true},
          {0x10003000, 0x40003000, 0x1000, false}}},
        {"adjacent on the bus and in the process: sources merge",
         {{0x10000000, 0x40000000, 0x1000, false}, {0x10001000, 0x40001000, 0x1000, false}},
         {0x1000, 0x1000},
         {0x10000000, 0x10001000},
         {0, 1},
         {{0x10000000, 0x40000000, 0x2000, false}}},
        {"adjacent on the bus but apart in the process: no merge",
         {{0x10000000, 0x40000000, 0x1000, false}, {0x10001000, 0x60000000, 0x1000, false}},
         {0x1000, 0x1000},
         {0x10000000, 0x10001000},
         {0, 1},
         {{0x10000000, 0x40000000, 0x1000, false}, {0x10001000, 0x60000000, 0x1000, false}}},
    };
    // In case two, requests of 0 bytes and 1 byte are refused. The 0x1000 request fills the block,
    // so the 1 that follows finds only a free record of no bytes.
    for (const ListCase &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceMemoryManager memory;
        // Blocks are added in the order given, and first fit searches the list in that order.
        for (const Piece &b : c.blocks) memory.AddMemoryBlock(b.physical, At(b.user), b.length);
        std::vector<KvHandle> handles;
        for (size_t i = 0; i < c.allocations.size(); ++i) {
            handles.push_back(memory.AllocateBlock(c.allocations[i]));
            // A refused allocation returns handle 0. Its physical address is then taken as 0
            // without asking PhysicalOf, which would record a failure.
            EXPECT_EQ(handles.back() ? PhysicalOf(handles.back()) : 0, c.expectedPhysical[i]) << i;
        }
        // Frees are indices into this case's allocations, applied in the order listed. Freeing
        // both sources in case four leaves a single 0x2000 record.
        for (size_t index : c.frees) EXPECT_EQ(memory.FreeAllocation(handles[index]), S_OK) << index;
        EXPECT_EQ(ListOf(memory), c.expected);
        // Every handle from the case goes back to the handle table, including freed handles and
        // refused zeros.
        for (KvHandle h : handles) HandleTable().DestroyHandle(h);
    }
}

// The middle allocation is freed first, then its left neighbour, then its right neighbour. The
// last free joins all three with the 0x1000 free tail into one 0x4000 record, and the whole-block
// allocation proves it.
TEST(DeviceMemoryList, FreedNeighboursOfTheMiddleMergeIntoOneRecord) {
    DeviceMemoryManager memory;
    memory.AddMemoryBlock(0x10000000, At(0x40000000), 0x4000);
    KvHandle a = memory.AllocateBlock(0x1000), b = memory.AllocateBlock(0x1000), c = memory.AllocateBlock(0x1000);
    ASSERT_EQ(memory.FreeAllocation(b), S_OK);
    ASSERT_EQ(memory.FreeAllocation(a), S_OK);
    ASSERT_EQ(memory.FreeAllocation(c), S_OK);
    EXPECT_EQ(ListOf(memory), (std::vector<Piece>{{0x10000000, 0x40000000, 0x4000, false}}));
    // The whole block can be had again.
    KvHandle whole = memory.AllocateBlock(0x4000);
    EXPECT_EQ(PhysicalOf(whole), 0x10000000u);
    HandleTable().DestroyHandle(whole);
}

// After both allocations the list holds four records: the first allocation, its empty remainder at
// 0x10001000, the second allocation also at 0x10001000, and its remainder. Freeing must find the
// in-use record, which is index 2, and not the empty one with the same bus address.
TEST(DeviceMemoryList, FreeFindsTheAllocationBehindAnEmptyRemainder) {
    // The first block's empty remainder starts at the bus address of the second block.
    DeviceMemoryManager memory;
    memory.AddMemoryBlock(0x10000000, At(0x40000000), 0x1000);
    memory.AddMemoryBlock(0x10001000, At(0x60000000), 0x1000);
    KvHandle first = memory.AllocateBlock(0x1000);
    KvHandle second = memory.AllocateBlock(0x1000);
    ASSERT_EQ(PhysicalOf(second), 0x10001000u);
    ASSERT_EQ(memory.FreeAllocation(second), S_OK);
    EXPECT_FALSE(ListOf(memory)[2].inUse);
    // Freeing by bus address only succeeds on an in-use record that starts at that address.
    EXPECT_EQ(memory.FreeBlock(0x10001000), E_FAIL);  // already free
    EXPECT_EQ(memory.FreeBlock(0x10000800), E_FAIL);  // no allocation starts there
    HandleTable().DestroyHandle(first);
}

// The allocation splits the block into an in-use record [0x40000000, +0x1000) and a free record
// [0x40001000, +0x1000). Free records translate too.
TEST(DeviceMemoryList, TranslationStaysInsideOneRecord) {
    DeviceMemoryManager memory;
    memory.AddMemoryBlock(0x10000000, At(0x40000000), 0x2000);
    KvHandle first = memory.AllocateBlock(0x1000);  // records 0x40000000 and 0x40001000
    struct Case {
        uintptr_t user;
        uint32_t length;
        HRESULT result;
        // left is the count of bytes from the address to the end of its record. For 0x40000800
        // that is 0x1000 − 0x800 = 0x800.
        uint32_t physical, left;
    } cases[] = {
        {0x40000000, 0x1000, S_OK, 0x10000000, 0x1000},
        {0x40000800, 0x10, S_OK, 0x10000800, 0x800},
        {0x40001FF0, 0x10, S_OK, 0x10001FF0, 0x10},
        {0x40000F00, 0x200, E_FAIL, 0, 0},  // starts in one record, ends in the next
        {0x40002000, 1, E_FAIL, 0, 0},
        {0x3FFFFFFF, 1, E_FAIL, 0, 0},
    };
    // A range that crosses from one record into the next is refused even though both records are
    // contiguous. Addresses before or past the block are refused too. On refusal both outputs read
    // 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        uint32_t physical = 0, left = 0;
        EXPECT_EQ(memory.TranslateUserRange(At(c.user), c.length, &physical, &left), c.result);
        EXPECT_EQ(physical, c.physical);
        EXPECT_EQ(left, c.left);
    }
    HandleTable().DestroyHandle(first);
}

// The block is 64 × 0x100 = 0x4000 bytes. Each thread holds at most 0x300 bytes at a time, so four
// threads together never exceed 0xC00.
TEST(DeviceMemoryList, ThreadsAllocatingAndFreeingAtOnceKeepTheListWhole) {
    DeviceMemoryManager memory;
    memory.AddMemoryBlock(0x10000000, At(0x40000000), 64 * 0x100);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 500; ++round) {
                // Four threads never hold more than 0xC00 bytes: every allocation fits.
                KvHandle a = memory.AllocateBlock(0x100), b = memory.AllocateBlock(0x200);
                EXPECT_NE(a, 0u);
                EXPECT_NE(b, 0u);
                EXPECT_EQ(memory.FreeAllocation(a), S_OK);
                EXPECT_EQ(memory.FreeAllocation(b), S_OK);
            }
        });
    for (auto &thread : threads) thread.join();
    // Once every allocation is freed, the whole block must be one free record again at its start.
    auto list = ListOf(memory);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front(), (Piece{0x10000000, 0x40000000, 64 * 0x100, false}));
    // Leftover records may remain after the threads finish, but none of them may hold any bytes.
    for (size_t i = 1; i < list.size(); ++i) EXPECT_EQ(list[i].length, 0u);
}

// Locking gives the allocation's process address, and it gives the same address again after an
// unlock. Lock and unlock leave the record's length and in-use state as they were.
TEST(DeviceMemoryObject, AnswersItsInterfacesAndLocksToTheSameAddress) {
    DeviceMemoryManager memory;
    memory.AddMemoryBlock(0x10000000, At(0x40000000), 0x1000);
    KvHandle handle = memory.AllocateBlock(0x800);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(kvLockDeviceMemory(handle), At(0x40000000));
    EXPECT_EQ(kvUnlockDeviceMemory(handle), 0);
    EXPECT_EQ(kvLockDeviceMemory(handle), At(0x40000000));
    EXPECT_EQ(ListOf(memory)[0], (Piece{0x10000000, 0x40000000, 0x800, true}));

    auto block = InterfaceFromHandle<IDeviceMemory>(handle, IID_IDeviceMemory);
    ASSERT_TRUE(block);
    // tag starts at 1, so reading 0 afterwards shows that GetTag wrote it.
    uint32_t length = 0, tag = 1;
    // Either output of GetPhysicalAddress may be null. Here only the length is requested.
    EXPECT_EQ(block->GetPhysicalAddress(nullptr, &length), S_OK);
    EXPECT_EQ(length, 0x800u);
    EXPECT_EQ(block->GetTag(&tag), S_OK);
    EXPECT_EQ(tag, 0u);
    EXPECT_EQ(block->GetTag(nullptr), E_POINTER);
    EXPECT_EQ(block->Lock(nullptr), E_POINTER);
    ComPtr<IUnknown> unknown;
    // The IUnknown answer must be the same object pointer as the IDeviceMemory one.
    EXPECT_EQ(block->QueryInterface(IID_IUnknown, unknown.put_void()), S_OK);
    EXPECT_EQ(static_cast<void *>(unknown.get()), static_cast<void *>(block.get()));
    void *other = nullptr;
    EXPECT_EQ(block->QueryInterface(IID_IBaseDevice, &other), E_NOINTERFACE);
    HandleTable().DestroyHandle(handle);
}

// The free, lock and unlock exports return -1 or null for handle 0 and for a handle of another
// kind, here the system device. That device still closes normally afterwards.
TEST(DeviceMemoryExports, RefuseHandlesThatAreNotMemory) {
    EXPECT_EQ(kvFreeDeviceMemory(0), -1);
    EXPECT_EQ(kvLockDeviceMemory(0), nullptr);
    EXPECT_EQ(kvUnlockDeviceMemory(0), -1);
    KvHandle system = kvOpenDevice(&KVDEVICE_SYSTEM, 0);
    ASSERT_NE(system, 0u);
    EXPECT_EQ(kvFreeDeviceMemory(system), -1);
    EXPECT_EQ(kvLockDeviceMemory(system), nullptr);
    EXPECT_EQ(kvCloseDevice(system), 0);
}

// Against a running driver: blocks of the legacy memory device (four of 4 MB from bus
// address 0x08000000) and the board's common buffer.
class DeviceMemoryOnDriver : public ::testing::TestWithParam<const char *> {};

// The legacy blocks lie at 0x08000000 + i × 0x400000; block 2, for example, starts at 0x08800000.
// The common buffer follows as the fifth record.
TEST_P(DeviceMemoryOnDriver, BlocksComeFromTheDriverAndAreMappedMemory) {
    RunningEmulator emulator({"--boards", "alder:1", "--driver", GetParam()});
    DeviceMemoryManager memory;
    memory.LoadBlocks();
    memory.LoadBlocks();  // once loaded, nothing is added again
    auto list = ListOf(memory);
    ASSERT_EQ(list.size(), 5u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list[i].physical, 0x08000000 + i * 0x400000);
        EXPECT_EQ(list[i].length, 0x400000u);
    }
    const Piece common = list[4];
    EXPECT_EQ(common.physical, 0x10000000u);
    EXPECT_GT(common.length, 0u);

    // One allocation in each block: whole legacy blocks, then the common buffer.
    std::vector<KvHandle> handles;
    for (uint32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Each request is exactly one record's size, so allocation i lands on record i.
        const uint32_t length = i < 4 ? 0x400000 : common.length;
        KvHandle handle = memory.Allocate(length);
        ASSERT_NE(handle, 0u);
        EXPECT_EQ(PhysicalOf(handle), list[i].physical);
        auto *user = static_cast<uint8_t *>(kvLockDeviceMemory(handle));
        ASSERT_EQ(user, reinterpret_cast<uint8_t *>(list[i].user));
        std::memset(user, int(0xA0 + i), length);  // mapped and writable throughout
        EXPECT_EQ(user[length - 1], 0xA0 + i);
        // The driver's own view agrees; it cannot name an address above 4 GiB.
        const bool low = reinterpret_cast<uintptr_t>(user) <= UINT32_MAX;
        // The driver translation maps user + 0x1234 to physical + 0x1234, giving 0x08401234 for
        // block 1. A process address above 4 GiB yields 0xFFFFFFFF instead.
        EXPECT_EQ(memory.TranslateDriverBuffer(user + 0x1234, 0x100), low ? list[i].physical + 0x1234 : 0xFFFFFFFF);
        handles.push_back(handle);
    }
    // All five records are taken whole, so even one byte is refused.
    EXPECT_EQ(memory.Allocate(1), 0u);  // everything is taken

    // The legacy blocks are the driver's memory: another view of a block shows the writes.
    DeviceMemoryManager other;
    // A second manager maps the same blocks, so it sees the 0xA2 written into block 2 through the
    // first manager.
    other.LoadBlocks();
    EXPECT_EQ(*reinterpret_cast<uint8_t *>(ListOf(other)[2].user), 0xA2);
    for (KvHandle h : handles) EXPECT_EQ(memory.FreeAllocation(h), S_OK);
}

// The two whole legacy blocks are adjacent on the bus. After both are freed, any merged record
// must still map its process range linearly onto its bus range, so its last 16 bytes translate to
// physical + length − 0x10.
TEST_P(DeviceMemoryOnDriver, FreedBlocksFromDifferentMappingsDoNotMerge) {
    RunningEmulator emulator({"--boards", "alder:1", "--driver", GetParam()});
    DeviceMemoryManager memory;
    memory.LoadBlocks();
    KvHandle first = memory.Allocate(0x400000), second = memory.Allocate(0x400000);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(memory.FreeAllocation(second), S_OK);
    ASSERT_EQ(memory.FreeAllocation(first), S_OK);
    // Whatever was merged must still be one range in the process as it is on the bus.
    for (const Piece &p : ListOf(memory)) {
        // Records of no bytes, and records above 4 GiB where the driver translation cannot answer,
        // are skipped.
        if (p.length == 0 || reinterpret_cast<uintptr_t>(At(p.user)) > UINT32_MAX) continue;
        SCOPED_TRACE(p);
        EXPECT_EQ(memory.TranslateDriverBuffer(At(p.user + p.length - 0x10), 0x10), p.physical + p.length - 0x10);
    }
}

// The lambda run in the child captures nothing, so the driver parameter reaches it through a
// static.
TEST_P(DeviceMemoryOnDriver, ExportsRetryLoadingOnceTheDriverIsThere) {
    // The library found no driver when it was loaded; a fresh child sees it start.
    static const char *driver;
    driver = GetParam();
    EXPECT_TRUE(test::RunInChild([] {
        RunningEmulator emulator({"--boards", "alder:1", "--driver", driver});
        const size_t before = DeviceMemory().Blocks().size();
        // A first argument of 1 is refused and loads no blocks. The call with 0 then loads them
        // and allocates.
        EXPECT_EQ(kvAllocateDeviceMemory(1, 0x1000), 0u);  // refused before anything is loaded
        EXPECT_EQ(DeviceMemory().Blocks().size(), before);
        KvHandle handle = kvAllocateDeviceMemory(0, 0x1000);
        ASSERT_NE(handle, 0u);
        auto *user = static_cast<uint8_t *>(kvLockDeviceMemory(handle));
        ASSERT_NE(user, nullptr);
        user[0xFFF] = 0x5A;
        // The first allocation lands at the start of the first legacy block.
        EXPECT_EQ(DeviceMemory().TranslateDriverBuffer(user, 0x1000), 0x08000000u);
        EXPECT_EQ(kvUnlockDeviceMemory(handle), 0);
        EXPECT_EQ(kvFreeDeviceMemory(handle), 0);
        // A second free of the same handle fails, and so does locking a freed handle.
        EXPECT_EQ(kvFreeDeviceMemory(handle), -1);
        EXPECT_EQ(kvLockDeviceMemory(handle), nullptr);
    }));
}

// Each driver test runs twice, once with "64" and once with "32" passed as the emulator's --driver
// value.
INSTANTIATE_TEST_SUITE_P(Generations, DeviceMemoryOnDriver, ::testing::Values("64", "32"));

}  // namespace
