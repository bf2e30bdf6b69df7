// The kernel channel classes against the emulated driver, both generations.
#include "board/eeprom.h"
#include "driver/device_memory.h"
#include "driver/drv32.h"
#include "driver/drv64.h"
#include "driver/payload_override.h"
#include "emulator_process.h"
#include "models/alder.h"
#include "platform/event.h"

#include <korvo_wire/dsp_space.h>

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace korvo;
using korvo::test::RunningEmulator;

// Failures are recorded as test failures, but the channel is returned even when Open failed, so
// callers check it themselves.
ComPtr<IKernelInterface2> OpenChannel(uint32_t board = 0) {
    ComPtr<IKernelInterface2> channel;
    EXPECT_EQ(CreateKernelInterface(IID_IKernelInterface2, channel.put_void()), S_OK);
    if (channel) {
        EXPECT_EQ(channel->Open(board), S_OK);
    }
    return channel;
}

// The i >> 12 term shifts the pattern by one every 4096 bytes. For example, byte 0 is seed and
// byte 4096 is seed + 1, whereas i * 7 alone repeats every 256 bytes. A page delivered to the
// wrong place therefore shows up as a mismatch.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + seed + (i >> 12));
    return bytes;
}

// Base 0 takes the emulator's output in hexadecimal with 0x as well as in decimal; output that is
// not a number throws.
uint32_t ControlNumber(const RunningEmulator &emulator, const std::vector<std::string> &arguments) {
    return uint32_t(std::stoul(emulator.Ctl(arguments).out, nullptr, 0));
}

// A common buffer is the driver's memory, mapped into the process: another channel to the same
// board maps it again at its own address, and each mapping sees what the other wrote, over
// the whole length.
void ExpectSharedWithAnotherChannel(void *mapped, uint32_t length, uint32_t board) {
    auto other = OpenChannel(board);
    ASSERT_TRUE(other);
    // A count of 1 offers room for a single buffer.
    uint32_t physical, otherLength, count = 1;
    void *otherMapped = nullptr;
    ASSERT_EQ(other->GetCommonBuffers(&physical, &otherMapped, &otherLength, &count), S_OK);
    ASSERT_EQ(otherLength, length);
    ASSERT_NE(otherMapped, mapped) << "a mapping of its own";
    auto *mine = static_cast<uint8_t *>(mapped);
    auto *theirs = static_cast<uint8_t *>(otherMapped);
    // The whole length is written through one mapping and read through the other. Then the first
    // and last bytes are flipped the other way, so both ends are checked in both directions.
    const auto pattern = Pattern(length, 0x5A);
    std::memcpy(mine, pattern.data(), length);
    EXPECT_EQ(std::memcmp(theirs, pattern.data(), length), 0);
    theirs[0] = uint8_t(~pattern[0]);
    theirs[length - 1] = uint8_t(~pattern[length - 1]);
    EXPECT_EQ(mine[0], uint8_t(~pattern[0]));
    EXPECT_EQ(mine[length - 1], uint8_t(~pattern[length - 1]));
}

// An empty runtime directory holds no emulated boards, so the factory fails and leaves the pointer
// null.
TEST(KernelChannel, FactoryFindsNoDriverWithoutBoards) {
    test::TempDir empty;
    setenv("KORVO_RUNTIME_DIR", empty.Path().c_str(), 1);
    ComPtr<IKernelInterface2> channel;
    EXPECT_EQ(CreateKernelInterface(IID_IKernelInterface2, channel.put_void()), E_FAIL);
    EXPECT_FALSE(channel);
}

TEST(KernelChannel, WindowTransfersCrossPagesAndReachOtherProcesses) {
    RunningEmulator emulator({"--boards", "alder:2"});
    auto writer = OpenChannel();
    auto reader = OpenChannel();
    ASSERT_TRUE(writer && reader);
    // 6 MB starting 1 MB below a 4 MB boundary of the DSP's external memory.
    const uint32_t address = 0x80300000;
    // 6 << 20 bytes from 0x80300000 end at 0x80900000, crossing the boundaries at 0x80400000 and
    // 0x80800000.
    auto data = Pattern(6 << 20, 3);
    ASSERT_EQ(writer->WriteMemory(address, data.data(), uint32_t(data.size())), S_OK);
    std::vector<uint8_t> back(data.size());
    ASSERT_EQ(reader->ReadMemory(address, back.data(), uint32_t(back.size())), S_OK);
    EXPECT_EQ(back, data);
    // Unaligned addresses and lengths work through the window.
    uint8_t odd[3] = {};
    // odd[0] is the byte at address + 1, so it matches data[1], and odd[2] matches data[3].
    ASSERT_EQ(reader->ReadMemory(address + 1, odd, 3), S_OK);
    EXPECT_EQ(odd[0], data[1]);
    EXPECT_EQ(odd[2], data[3]);
    // A zero-length read with no buffer is accepted.
    EXPECT_EQ(reader->ReadMemory(address, nullptr, 0), S_OK);
}

TEST(KernelChannel, RegistersOutsideTheWindowAreRefused) {
    RunningEmulator emulator({"--boards", "alder:2"});
    auto channel = OpenChannel();
    uint32_t value = 0;
    // Both addresses lie outside the window; kRegisterBase + kRegisterWindowSize is the first
    // address past its end.
    EXPECT_EQ(channel->ReadRegister(0x01000000, &value), E_FAIL);
    EXPECT_EQ(channel->ReadRegister(wire::kRegisterBase + wire::kRegisterWindowSize, &value), E_FAIL);
    EXPECT_EQ(channel->ReadRegister(wire::reg::kPciStatus, &value), S_OK);
    EXPECT_TRUE(value & wire::reg::kPciStatusEepromReady);
}

TEST(KernelChannel, RequestPathOfThe32BitDriver) {
    RunningEmulator emulator({"--boards", "alder:2", "--driver", "32", "--no-map"});
    auto channel = OpenChannel();
    ASSERT_TRUE(channel);
    // The factory gave the 32-bit driver's class for this emulator.
    EXPECT_NE(dynamic_cast<CDM642Drv *>(static_cast<IKernelInterface2 *>(channel.get())), nullptr);
    // Crosses a 2 MB boundary, so it goes out in two requests; the data arrives whole.
    const uint32_t address = 0x801FF000;
    // 0x3000 bytes from 0x801FF000 end at 0x80202000: 0x1000 lie below the 2 MB boundary at
    // 0x80200000, and 0x2000 lie above it.
    auto data = Pattern(0x3000, 9);
    ASSERT_EQ(channel->WriteMemory(address, data.data(), uint32_t(data.size())), S_OK);
    std::vector<uint8_t> back(data.size());
    ASSERT_EQ(channel->ReadMemory(address, back.data(), uint32_t(back.size())), S_OK);
    EXPECT_EQ(back, data);

    uint8_t buffer[8] = {};
    // On this driver, an address two bytes into a word and a length of 6, which is not a whole
    // number of words, are both refused; a zero-length read passes.
    EXPECT_EQ(channel->ReadMemory(address + 2, buffer, 4), E_FAIL);
    EXPECT_EQ(channel->ReadMemory(address, buffer, 6), E_FAIL);
    EXPECT_EQ(channel->WriteMemory(address + 2, buffer, 4), E_FAIL);
    EXPECT_EQ(channel->ReadMemory(address, buffer, 0), S_OK);
    // Only the address must be aligned for a write; the rest of the last word is zero.
    const uint8_t three[3] = {0xA1, 0xA2, 0xA3};
    ASSERT_EQ(channel->WriteMemory(address, three, 3), S_OK);
    ASSERT_EQ(channel->ReadMemory(address, buffer, 4), S_OK);
    EXPECT_EQ(buffer[2], 0xA3);
    EXPECT_EQ(buffer[3], 0x00);

    uint16_t model = 0;
    // The model word is read through the EEPROM helper over this channel, and the emulated board
    // answers 1.
    ASSERT_EQ(ReadEepromWord(channel.get(), wire::eeprom::kModelCode, &model), S_OK);
    EXPECT_EQ(model, 1);
    // This driver does not lock paged buffers.
    EXPECT_EQ(channel->LockPagedBuffer(buffer, 8, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
}

// buffers is the emulator's list of physical:length pairs, capacity is the room the caller offers,
// and expected lists the entries in order of physical address.
struct CommonBufferCase {
    const char *buffers;
    uint32_t capacity;
    std::vector<std::pair<uint32_t, uint32_t>> expected;  // physical, length
};

// The driver maps each buffer on its own, so buffers that touch on the bus stay apart
// unless they happen to touch in the process as well.
TEST(KernelChannel, CommonBuffersOfThe32BitDriverAreSortedAndCapped) {
    // In the first case three buffers meet room for two, so the two lowest come back sorted and
    // 0x3000000 is dropped. In the second, two buffers given out of order come back sorted, with
    // count 2 under a capacity of 8.
    const CommonBufferCase cases[] = {
        {"0x3000000:0x1000,0x1000000:0x1000,0x2000000:0x1000", 2, {{0x1000000, 0x1000}, {0x2000000, 0x1000}}},
        {"0x2000000:0x1000,0x1000000:0x1000", 8, {{0x1000000, 0x1000}, {0x2000000, 0x1000}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.buffers);
        RunningEmulator emulator({"--boards", "alder:2", "--driver", "32", "--common-buffers", c.buffers});
        auto channel = OpenChannel();
        std::vector<uint32_t> physical(c.capacity), length(c.capacity);
        std::vector<void *> user(c.capacity);
        // count goes in as the room offered and comes back as the number of entries filled.
        uint32_t count = c.capacity;
        ASSERT_EQ(channel->GetCommonBuffers(physical.data(), user.data(), length.data(), &count), S_OK);
        ASSERT_EQ(count, c.expected.size());
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_EQ(physical[i], c.expected[i].first);
            EXPECT_EQ(length[i], c.expected[i].second);
            EXPECT_NE(user[i], nullptr);
        }
    }
}

TEST(KernelChannel, BuffersAdjacentOnTheBusButNotInTheProcessStayApart) {
    // Each buffer is mapped wherever the kernel puts it (randomly, below 4 GiB), so now and then
    // the two bus neighbours touch in the process as well and rightly become one. Such a run
    // shows nothing of what is tested here: it is tried again with a fresh machine.
    constexpr int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // 0x1000000 + 0x100000 is 0x1100000, where the third buffer starts, so the first and third
        // touch on the bus.
        RunningEmulator emulator({"--boards", "alder:2", "--driver", "32", "--common-buffers",
                                  "0x1000000:0x100000,0x3000000:0x1000,0x1100000:0x100000"});
        auto channel = OpenChannel();
        uint32_t physical[4], length[4], count = 4;
        void *user[4];
        ASSERT_EQ(channel->GetCommonBuffers(physical, user, length, &count), S_OK);
        // The merged buffer is 0x100000 + 0x100000 = 0x200000 long.
        if (count == 2 && length[0] == 0x200000) continue;  // neighbours in the process too
        ASSERT_EQ(count, 3u);
        EXPECT_EQ(physical[0], 0x1000000u);
        EXPECT_EQ(length[0], 0x100000u);
        EXPECT_EQ(physical[1], 0x1100000u);
        EXPECT_EQ(length[1], 0x100000u);
        // The first mapping does not end where the second starts, which is why they were kept
        // apart.
        EXPECT_NE(static_cast<uint8_t *>(user[0]) + length[0], user[1]);
        EXPECT_EQ(physical[2], 0x3000000u);
        return;
    }
    // Reached only when every run merged the neighbours.
    FAIL() << "the bus neighbours became one buffer in every one of " << kAttempts << " runs";
}

TEST(KernelChannel, AnOlderDriverGivesItsOneBuffer) {
    // Two buffers are listed and four entries offered, yet only the first listed buffer comes
    // back.
    RunningEmulator emulator({"--boards", "alder:2", "--driver", "32", "--no-buffer-count", "--common-buffers",
                              "0x1000000:0x10000,0x2000000:0x10000"});
    auto channel = OpenChannel();
    uint32_t physical[4], length[4], count = 4;
    void *user[4];
    ASSERT_EQ(channel->GetCommonBuffers(physical, user, length, &count), S_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(physical[0], 0x1000000u);
    EXPECT_EQ(length[0], 0x10000u);
    // The single buffer is still shared memory, as a second channel shows.
    ExpectSharedWithAnotherChannel(user[0], length[0], 0);
}

TEST(KernelChannel, The64BitDriverHasOneMappedCommonBuffer) {
    // Two boards, so each channel below has its own common buffer at a different physical address.
    RunningEmulator emulator({"--boards", "alder:2,cedar:1"});
    auto first = OpenChannel(0);
    auto second = OpenChannel(1);
    uint32_t physical[2], length[2], count = 2;
    void *user[2];
    ASSERT_EQ(first->GetCommonBuffers(physical, user, length, &count), S_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_GT(length[0], 0u);
    uint32_t otherPhysical, otherLength, otherCount = 1;
    void *otherUser;
    ASSERT_EQ(second->GetCommonBuffers(&otherPhysical, &otherUser, &otherLength, &otherCount), S_OK);
    EXPECT_NE(physical[0], otherPhysical);
    ExpectSharedWithAnotherChannel(user[0], length[0], 0);
}

TEST(KernelChannel, LockedPagesBecomeBusAddresses) {
    RunningEmulator emulator({"--boards", "alder:2"});
    auto channel = OpenChannel();
    const size_t pageSize = 4096;
    // Eight pages, so the five-page buffer that starts 0x100 into the first page lies wholly
    // inside the mapping.
    void *region = mmap(nullptr, 8 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(region, MAP_FAILED);
    auto *buffer = static_cast<uint8_t *>(region) + 0x100;
    const uint32_t length = 5 * pageSize;
    uint64_t handle = 0;
    uint32_t firstPageBytes = 0, size = 0, pages = 0;
    ASSERT_EQ(channel->LockPagedBuffer(buffer, length, &handle, &firstPageBytes, &size, &pages), S_OK);
    EXPECT_NE(handle, 0u);
    // The first page holds 0x1000 - 0x100 = 0xF00 bytes. The remaining 5 * 4096 - 0xF00 = 0x4100
    // bytes take four full pages and 0x100 of a fifth, so six pages in all.
    EXPECT_EQ(firstPageBytes, 0xF00u);
    EXPECT_EQ(size, pageSize);
    EXPECT_EQ(pages, 6u);
    // The bus address of each locked page is written into the buffer itself, one 32-bit word per
    // page, and the first address keeps the buffer's offset within its page.
    auto *addresses = reinterpret_cast<uint32_t *>(buffer);
    EXPECT_EQ(addresses[0] % pageSize, 0x100u);  // the buffer's first byte, inside its page
    for (uint32_t i = 1; i < pages; ++i) {
        EXPECT_EQ(addresses[i] % pageSize, 0u);
        EXPECT_NE(addresses[i], 0u);
    }
    EXPECT_EQ(channel->UnlockPagedBuffer(handle), S_OK);
    // Once unlocked, the handle is unknown to the driver.
    EXPECT_EQ(channel->UnlockPagedBuffer(handle), E_FAIL);
    // Close unlocks what is still locked; the driver then knows the handle no more.
    ASSERT_EQ(channel->LockPagedBuffer(buffer, length, &handle, &firstPageBytes, &size, &pages), S_OK);
    EXPECT_EQ(channel->Close(), S_OK);
    auto other = OpenChannel();
    EXPECT_EQ(other->UnlockPagedBuffer(handle), E_FAIL);
    // A buffer that ends inside its first page still starts where it starts.
    ASSERT_EQ(other->LockPagedBuffer(buffer, 64, &handle, &firstPageBytes, &size, &pages), S_OK);
    // 64 bytes from offset 0x100 fit in the first page, so they take one page and all of it counts
    // as first-page bytes.
    EXPECT_EQ(firstPageBytes, 64u);
    EXPECT_EQ(pages, 1u);
    EXPECT_EQ(addresses[0] % pageSize, 0x100u);
    EXPECT_EQ(other->UnlockPagedBuffer(handle), S_OK);
    munmap(region, 8 * pageSize);
}

TEST(KernelChannel, InterruptEventIsSignalledByTheBoard) {
    RunningEmulator emulator({"--boards", "alder:2"});
    auto channel = OpenChannel();
    // Auto-reset and initially clear, so each interrupt can be seen once.
    platform::Event interrupt(platform::Event::Mode::AutoReset, false);
    // 1 turns delivery to the event on; the later call with 0 turns it off, and an interrupt after
    // that leaves the event clear.
    ASSERT_EQ(channel->SetInterruptEvent(interrupt.fd(), 1), S_OK);
    EXPECT_EQ(interrupt.Wait(0), platform::WaitResult::Timeout);
    // The emulator raises an interrupt, which must reach the event within five seconds.
    emulator.Ctl({"interrupt", "0"});
    EXPECT_EQ(interrupt.Wait(5000), platform::WaitResult::Signaled);
    ASSERT_EQ(channel->SetInterruptEvent(interrupt.fd(), 0), S_OK);
    emulator.Ctl({"interrupt", "0"});
    EXPECT_EQ(interrupt.Wait(100), platform::WaitResult::Timeout);
}

TEST(KernelChannel, NamedValuesLiveInTheDriver) {
    RunningEmulator emulator({"--boards", "alder:2"});
    auto channel = OpenChannel();
    ASSERT_EQ(channel->SetDwordValue(u"FrameCount", 1234), S_OK);
    uint32_t value = 0;
    // A fresh channel reads the value, so it is kept by the driver and not by the channel object.
    ASSERT_EQ(OpenChannel()->GetDwordValue(u"FrameCount", &value), S_OK);
    EXPECT_EQ(value, 1234u);
    EXPECT_EQ(channel->GetDwordValue(u"Missing", &value), E_FAIL);
    const char text[] = "text value";
    ASSERT_EQ(channel->SetValue(u"Text", 1, text, sizeof text), S_OK);
    char back[32] = {};
    uint32_t size = sizeof back, type = 0;
    ASSERT_EQ(channel->GetValue(u"Text", &type, back, &size), S_OK);
    EXPECT_EQ(type, 1u);
    // The size comes back as the bytes stored, terminator included.
    EXPECT_EQ(size, sizeof text);
    EXPECT_STREQ(back, text);
    std::u16string longName(252, u'x');
    // A name of 252 characters is refused with E_INVALIDARG.
    EXPECT_EQ(channel->SetDwordValue(longName.c_str(), 1), E_INVALIDARG);
}

class PayloadOverride : public ::testing::Test {
protected:
    // Writes the registry text to a temporary file and points KORVO_REGISTRY at it; this must
    // happen before ApplyPayloadOverride reads it.
    void UseRegistry(const std::string &contents) {
        registryPath = registryDir.Path() + "/korvo.reg";
        std::ofstream(registryPath) << contents;
        setenv("KORVO_REGISTRY", registryPath.c_str(), 1);
    }
    test::TempDir registryDir;
    std::string registryPath;
};

TEST_F(PayloadOverride, RegistryValueSetsThePayloadBitsOfTheBridge) {
    RunningEmulator emulator({"--boards", "alder:2,birch:5"});
    UseRegistry(
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvo Imaging]\n"
        "\"ForceXIO2000Payload\"=dword:00000040\n");
    uint32_t before = ControlNumber(emulator, {"pci", "0"});
    auto channel = OpenChannel(0);
    ASSERT_EQ(ApplyPayloadOverride(channel.get()), S_OK);
    // Only the 0xE0 bits of the word change. For example, a before of 0x12345678 would become
    // 0x12345658, since 0x78 & ~0xE0 is 0x18, and 0x18 | 0x40 is 0x58.
    EXPECT_EQ(ControlNumber(emulator, {"pci", "0"}), (before & ~0xE0u) | 0x40);
}

TEST_F(PayloadOverride, TheLegacyMemoryDeviceIsScannedFirst) {
    RunningEmulator emulator({"--boards", "alder:2"});
    UseRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvo Imaging]\n\"ForceXIO2000Payload\"=dword:000000a0\n");
    ASSERT_TRUE(DeviceMemory().OpenLegacyDevice());
    // No channel is given, yet the override still reaches the board, because the legacy memory
    // device was opened first.
    ASSERT_EQ(ApplyPayloadOverride(nullptr), S_OK);
    EXPECT_EQ(ControlNumber(emulator, {"pci", "0"}) & 0xE0u, 0xA0u);
    DeviceMemory().CloseLegacyDevice();
}

TEST_F(PayloadOverride, WithoutTheValueNothingIsSent) {
    RunningEmulator emulator({"--boards", "alder:2"});
    UseRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvo Imaging]\n\"Other\"=dword:00000040\n");
    uint32_t before = ControlNumber(emulator, {"pci", "0"});
    uint32_t requestsBefore = ControlNumber(emulator, {"pci-requests"});
    auto channel = OpenChannel(0);
    ASSERT_EQ(ApplyPayloadOverride(channel.get()), S_OK);
    EXPECT_EQ(ControlNumber(emulator, {"pci", "0"}), before);
    // Neither the register nor the emulator's count of PCI requests changes, so no request went
    // out.
    EXPECT_EQ(ControlNumber(emulator, {"pci-requests"}), requestsBefore);
}

TEST(BoardEeprom, UpperHalfIsWritableAndTheLowerRefused) {
    RunningEmulator emulator({"--boards", "alder:2"});
    auto *board = new CDM642_Alder;
    // Paired with the Release at the end of the test.
    board->AddRef();
    ASSERT_EQ(board->OpenKernelInterface(0), S_OK);
    ASSERT_EQ(board->WriteWord(3, 0xBEEF), S_OK);
    uint16_t value = 0;
    ASSERT_EQ(board->ReadWord(3, &value), S_OK);
    EXPECT_EQ(value, 0xBEEF);
    // Word 3 of the writable half is word 131 of the emulator's EEPROM, since that half starts at
    // word 128; word 128 itself lies past the half and is refused.
    EXPECT_EQ(ControlNumber(emulator, {"eeprom", "0", "131"}), 0xBEEFu);
    EXPECT_EQ(board->ReadWord(128, &value), E_FAIL);
    EXPECT_EQ(board->WriteWord(128, 1), E_FAIL);
    board->CloseKernelInterface();
    EXPECT_EQ(board->ReadWord(3, &value), E_POINTER);  // no channel any more
    board->Release();
}

}  // namespace
