// The DSP program's memory objects: flat buffers over driver memory, paged buffers over
// locked user pages with their page tables; ids and refusals.
#include "dsp_host.h"
#include "emulator_process.h"

#include <korvo_wire/mailbox.h>
#include <korvo_wire/models.h>
#include <korvo_wire/surfaces.h>

#include <sys/mman.h>

#include <cstring>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using namespace wire;

// Page size used both for mmap sizes and for the frame-list arithmetic below.
constexpr uint32_t kPage = 4096;
// The answer word the DSP program gives when it refuses a command. Every refusal case compares
// against it.
constexpr uint32_t kRefused = 0xFFFFFFFF;
constexpr uint32_t kMemoryBlock0 = 0x08000000;  // the legacy device's first block, 4 MiB

// Every command here sends eight parameter words: the given ones first, the rest zero.
std::vector<uint32_t> Words(std::initializer_list<uint32_t> first) {
    std::vector<uint32_t> words(8);
    std::ranges::copy(first, words.begin());
    return words;
}

// Only the first reply word is used, as the id or status. A missing reply throws, which fails the
// test.
uint32_t Ask(DspHost &host, uint32_t command, const std::vector<uint32_t> &parameters) {
    std::optional<std::vector<uint32_t>> reply = host.Command(command, parameters);
    if (!reply) throw std::runtime_error("no answer");
    return reply->front();
}

// Copies the block byte for byte into sizeof block / 4 parameter words, keeping its in-memory
// layout.
std::vector<uint32_t> SetupPagesWords(const SetupPagesBlock &block) {
    std::vector<uint32_t> words(sizeof block / 4);
    std::memcpy(words.data(), &block, sizeof block);
    return words;
}

// A user buffer locked as the library locks it: the frame list turned into bus addresses.
struct LockedBuffer {
    // Maps fresh pages and locks length bytes starting offset bytes into them. It then rewrites
    // the frame list, which the lock left in the buffer's first words, into bus addresses.
    LockedBuffer(DspHost &host, size_t pages, uint32_t offset, uint32_t length) : pages(pages) {
        memory = static_cast<uint8_t *>(
            mmap(nullptr, pages * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        start = memory + offset;
        PageLockRecord lock{};
        lock.userAddress = reinterpret_cast<uint64_t>(start);
        lock.length = length;
        record = host.Client().Call(IOCTL_DM642_LOCK_PAGES, lock, sizeof lock).As<PageLockRecord>();
        auto *list = reinterpret_cast<uint32_t *>(start);
        // The first entry becomes the bus address of the buffer's first byte: the end of its frame
        // minus the bytes used on that page. For example, frame f with firstPageBytes 0x10 gives
        // (f + 1) * 4096 - 0x10, which is offset 0xFF0 in frame f.
        list[0] = (list[0] + 1) * record.pageSize - record.firstPageBytes;
        // Every later page is used from its start, so its frame number is only scaled by the page
        // size.
        for (uint32_t i = 1; i < record.pageCount; ++i) list[i] *= record.pageSize;
    }
    ~LockedBuffer() { munmap(memory, pages * kPage); }
    // Reads from start, where the converted list now lies.
    uint32_t Word(size_t index) const { return reinterpret_cast<const uint32_t *>(start)[index]; }

    size_t pages;
    // Base of the whole mapping; munmap needs it, not start.
    uint8_t *memory;
    // memory + offset, the first locked byte and the start of the frame list.
    uint8_t *start;
    PageLockRecord record;
};

TEST(MemoryObject, IdsAreValidAndDistinct) {
    RunningEmulator emulator({"--boards", "alder:2"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(wire::kModelAlder, 2));
    std::vector<uint32_t> ids = {
        Ask(host, CMD_ALLOC_PAGED_BUFFER, Words({})),
        Ask(host, CMD_ALLOC_PAGED_BUFFER, Words({})),
        Ask(host, CMD_ALLOC_FLAT_BUFFER, Words({kMemoryBlock0, 0x1000})),
        Ask(host, CMD_ALLOC_PAGE_TABLE, Words({64})),
        Ask(host, CMD_ALLOC_PAGE_TABLE, Words({64})),
    };
    // Each id, including those of both page tables, must pass ValidObjectId.
    for (uint32_t id : ids) EXPECT_TRUE(ValidObjectId(id)) << std::hex << id;
    // Sorting puts duplicates side by side, so unique returning end means all five ids differ.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
}

TEST(MemoryObject, RefusalsAreInvalidIdsOrNegativeStatus) {
    RunningEmulator emulator({"--boards", "alder:2"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(wire::kModelAlder, 2));
    // Targets for the cases: a paged buffer, a flat buffer of 0x2000 bytes at 0x1000 into block 0,
    // and a 16-byte page table.
    uint32_t buffer = Ask(host, CMD_ALLOC_PAGED_BUFFER, Words({}));
    uint32_t flat = Ask(host, CMD_ALLOC_FLAT_BUFFER, Words({kMemoryBlock0 + 0x1000, 0x2000}));
    uint32_t table = Ask(host, CMD_ALLOC_PAGE_TABLE, Words({16}));
    struct Case {
        uint32_t command;
        std::vector<uint32_t> parameters;
        uint32_t answer;
    };
    // The base case has one page with a 4-byte list but zero runs (the fifth field). Each variant
    // below changes one thing from it or from unknownTable.
    SetupPagesBlock noRuns{kPage, kPage, 1, 4, 0, table, {}, {}, {}};
    SetupPagesBlock tooManyRuns = noRuns;
    tooManyRuns.runCount = 17;
    SetupPagesBlock unknownTable = noRuns;
    unknownTable.runCount = 1;
    unknownTable.runAddresses[0] = kMemoryBlock0;
    unknownTable.runLengths[0] = 4;
    // 0x1234 was never handed out as an id.
    unknownTable.tableId = 0x1234;
    SetupPagesBlock unreachable = unknownTable;
    unreachable.tableId = table;
    // The same address the first flat-buffer case is refused for, outside the legacy blocks.
    unreachable.runAddresses[0] = 0x30000000;
    SetupPagesBlock tooLong = unknownTable;
    tooLong.tableId = table;
    tooLong.pageCount = 5;  // 20 bytes of list in a 16-byte table
    // The cases run in order, and the last four rely on it. The table is bound to the paged
    // buffer, then freed, and afterwards freeing and binding it again are both refused. Binding to
    // the flat buffer is refused while the paged buffer is accepted.
    const Case cases[] = {
        {CMD_ALLOC_FLAT_BUFFER, Words({0x30000000, 0x1000}), kRefused},
        {CMD_ALLOC_FLAT_BUFFER, Words({kMemoryBlock0 + 0xFFF000, 0x2000}), kRefused},  // past the last block
        {CMD_ALLOC_FLAT_BUFFER, Words({kMemoryBlock0, 0}), kRefused},
        {CMD_ALLOC_PAGE_TABLE, Words({0}), kRefused},
        {CMD_SETUP_PAGES, SetupPagesWords(noRuns), kRefused},
        {CMD_SETUP_PAGES, SetupPagesWords(tooManyRuns), kRefused},
        {CMD_SETUP_PAGES, SetupPagesWords(unknownTable), kRefused},
        {CMD_SETUP_PAGES, SetupPagesWords(unreachable), kRefused},
        {CMD_SETUP_PAGES, SetupPagesWords(tooLong), kRefused},
        {CMD_SET_PAGE_TABLE, Words({buffer, 0x1234}), kRefused},
        {CMD_SET_PAGE_TABLE, Words({0x1234, table}), kRefused},
        {CMD_SET_PAGE_TABLE, Words({flat, table}), kRefused},
        {CMD_SET_PAGE_TABLE, Words({buffer, table}), 0},
        {CMD_FREE_PAGE_TABLE, Words({table}), 0},
        {CMD_FREE_PAGE_TABLE, Words({table}), kRefused},
        {CMD_SET_PAGE_TABLE, Words({buffer, table}), kRefused},
    };
    // The hex message names the command and first parameter of any case that fails.
    for (const Case &c : cases)
        EXPECT_EQ(Ask(host, c.command, c.parameters), c.answer) << std::hex << c.command << " " << c.parameters[0];
}

TEST(MemoryObject, APagedBufferTakesItsPageListFromTheLockedPages) {
    RunningEmulator emulator({"--boards", "cedar:1"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(wire::kModelCedar, 1));
    // A buffer starting 16 bytes before a page end: its list runs over two pages.
    constexpr uint32_t kLength = 63 * kPage + 0x10;
    // 66 pages leave room: the buffer ends at (kPage - 0x10) + 63 * kPage + 0x10 = 64 * kPage. It
    // touches 0x10 bytes of page 0 and all of pages 1 to 63, 64 pages in all.
    LockedBuffer locked(host, 66, kPage - 0x10, kLength);
    ASSERT_EQ(locked.record.failed, 0u);
    ASSERT_EQ(locked.record.pageCount, 64u);
    uint32_t buffer = Ask(host, CMD_ALLOC_PAGED_BUFFER, Words({}));
    // 64 entries of four bytes, 256 bytes of table.
    uint32_t table = Ask(host, CMD_ALLOC_PAGE_TABLE, Words({64 * 4}));
    SetupPagesBlock block{kPage, 0x10, 64, 64 * 4, 2, table, {}, {}, {}};
    // The 256-byte list begins 0x10 bytes before the end of its first page. So run 0 covers those
    // 0x10 bytes at Word(0), and run 1 covers the other 0xF0 from the start of the next page at
    // Word(1).
    block.runAddresses[0] = locked.Word(0);
    block.runLengths[0] = 0x10;
    block.runAddresses[1] = locked.Word(1);
    block.runLengths[1] = 64 * 4 - 0x10;
    // Status 0 means accepted, unlike the kRefused answers in the refusal test.
    EXPECT_EQ(Ask(host, CMD_SETUP_PAGES, SetupPagesWords(block)), 0u);
    EXPECT_EQ(Ask(host, CMD_SET_PAGE_TABLE, Words({buffer, table})), 0u);
}

TEST(MemoryObject, ObjectsGoWhenTheProgramRestarts) {
    RunningEmulator emulator({"--boards", "birch:1"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(wire::kModelBirch, 1));
    uint32_t buffer = Ask(host, CMD_ALLOC_PAGED_BUFFER, Words({}));
    uint32_t table = Ask(host, CMD_ALLOC_PAGE_TABLE, Words({64}));
    // Booting again restarts the program. The buffer and table ids handed out before must then be
    // refused.
    ASSERT_TRUE(host.Boot(wire::kModelBirch, 1));
    EXPECT_EQ(Ask(host, CMD_SET_PAGE_TABLE, Words({buffer, table})), kRefused);
}

}  // namespace
}  // namespace korvo::test
