// Programming the FPGA: the DSP reads the images from host memory by bus address, takes
// them only whole and intact, and reports the end of programming with an event.
#include "dsp_host.h"
#include "emulator_process.h"

#include <korvo_firmware/image_format.h>
#include <korvo_wire/firmware.h>
#include <korvo_wire/mailbox.h>
#include <korvo_wire/models.h>
#include <korvo_wire/requests.h>

#include <sys/mman.h>

#include <numeric>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using namespace wire;

// Builds an image whose payload bytes count up from the resource number, wrapping at 256. The
// header's length covers header plus payload, and the checksum covers the payload alone.
std::vector<uint8_t> FpgaImage(uint32_t resource, size_t payloadSize) {
    std::vector<uint8_t> payload(payloadSize);
    std::iota(payload.begin(), payload.end(), static_cast<uint8_t>(resource));
    FpgaImageHeader header{};
    std::memcpy(header.magic, kFpgaMagic, sizeof header.magic);
    header.resource = resource;
    header.imageLength = static_cast<uint32_t>(sizeof header + payloadSize);
    header.payloadChecksum = firmware::Fnv1a(payload);
    std::vector<uint8_t> image(header.imageLength);
    std::memcpy(image.data(), &header, sizeof header);
    std::memcpy(image.data() + sizeof header, payload.data(), payload.size());
    return image;
}

std::vector<uint8_t> Joined(std::vector<uint8_t> first, const std::vector<uint8_t> &second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Flips one bit of a single byte; at() throws when the offset lies past the image.
std::vector<uint8_t> Spoiled(std::vector<uint8_t> image, size_t offset) {
    image.at(offset) ^= 0x40;
    return image;
}

// Starts from a valid image for resource 110 and changes only the resource field; the checksum
// still matches the payload, so only the resource can be refused.
std::vector<uint8_t> ImageForResource(uint32_t resource) {
    std::vector<uint8_t> image = FpgaImage(110, 1000);
    std::memcpy(image.data() + offsetof(FpgaImageHeader, resource), &resource, sizeof resource);
    return image;
}

struct Programming {
    std::string name;
    std::vector<uint8_t> bytes;
    bool accepted;
};

TEST(DspFpga, OnlyWholeIntactImagesAreProgrammed) {
    RunningEmulator emulator({"--boards", "alder:2"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(wire::kModelAlder, 2));
    const WindowMapping64 &windows = host.Windows();

    // The payload is sized so that the whole image, header included, is 52725 bytes.
    const std::vector<uint8_t> image = FpgaImage(110, 52725 - sizeof(FpgaImageHeader));
    // Spoiled offsets hit the magic at 0, the payload at 4000 and the checksum field. Images for
    // resources 104, 106, 110 and 112 are taken, while 102 and 115 are refused.
    const Programming cases[] = {
        {"one image", image, true},
        {"two images end to end", Joined(FpgaImage(104, 5000), FpgaImage(106, 333)), true},
        {"bad magic", Spoiled(image, 0), false},
        {"bad payload", Spoiled(image, 4000), false},
        {"bad checksum", Spoiled(image, offsetof(FpgaImageHeader, payloadChecksum)), false},
        {"resource of the DSP program", ImageForResource(102), false},
        {"resource past the images", ImageForResource(115), false},
        {"cut short", std::vector<uint8_t>(image.begin(), image.end() - 1), false},
        {"followed by a partial image", Joined(image, std::vector<uint8_t>(image.begin(), image.begin() + 30)), false},
        {"only part of a header", std::vector<uint8_t>(image.begin(), image.begin() + 10), false},
    };
    uint64_t programs = 0;
    for (const Programming &programming : cases) {
        // The bytes go in through the user view of the common buffer and are read by the DSP at
        // its bus address, so every case has to fit that buffer.
        std::memcpy(reinterpret_cast<void *>(windows.commonBufferUser), programming.bytes.data(),
                    programming.bytes.size());
        const uint32_t parameters[] = {static_cast<uint32_t>(windows.commonBufferPhysical),
                                       static_cast<uint32_t>(programming.bytes.size())};
        std::optional<std::vector<uint32_t>> status = host.Command(CMD_PROGRAM_FPGA, parameters);
        ASSERT_TRUE(status) << programming.name;
        // The sign of the status word decides: zero or positive means taken.
        EXPECT_EQ(static_cast<int32_t>(status->front()) >= 0, programming.accepted) << programming.name;
        programs += programming.accepted ? 1 : 0;
        // Two images in one command still count as one programming.
        EXPECT_EQ(ReadStats(emulator, 0)["fpga_programs"], programs) << programming.name;
        if (!programming.accepted) continue;
        // Each programming that is taken posts EVT_CPLD_DONE; taking it here is needed before the
        // next case, since a new event waits until the last one is taken.
        EXPECT_EQ(host.Word(kEventCode), uint32_t{EVT_CPLD_DONE}) << programming.name;
        EXPECT_NE(host.Word(kEventPayload), 0u) << programming.name;
        EXPECT_TRUE(host.TakeEvent()) << programming.name;
    }
}

TEST(DspFpga, ImagesOutsideHostMemoryAreRefused) {
    RunningEmulator emulator({"--boards", "alder:4"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(wire::kModelAlder, 4));
    // Bus ranges outside host memory; the last one would also pass the end of the 32-bit space.
    const uint32_t unmapped[][2] = {{0x00001000, 4096}, {0x103FF000, 0x2000}, {0xFFFFF000, 0x2000}};
    for (const auto &parameters : unmapped) {
        std::optional<std::vector<uint32_t>> status = host.Command(CMD_PROGRAM_FPGA, parameters);
        ASSERT_TRUE(status);
        EXPECT_LT(static_cast<int32_t>(status->front()), 0) << std::hex << parameters[0];
    }
    EXPECT_EQ(ReadStats(emulator, 0)["fpga_programs"], 0u);
}

TEST(DspFpga, ImagesInLockedUserPagesAreRead) {
    RunningEmulator emulator({"--boards", "birchhd:2"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(wire::kModelBirchHd, 2));
    constexpr size_t kPage = 4096;
    // Four anonymous pages, locked from 0x100 into the first, so the three locked pages' worth of
    // bytes span four pages.
    void *pages = mmap(nullptr, 4 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    auto *start = static_cast<uint8_t *>(pages) + 0x100;
    PageLockRecord lock{};
    lock.userAddress = reinterpret_cast<uint64_t>(start);
    lock.length = 3 * kPage;
    ClientReply locked = host.Client().Call(IOCTL_DM642_LOCK_PAGES, lock, sizeof lock);
    ASSERT_EQ(locked.error, kErrorSuccess);
    // Locking writes the page list at the start of the locked range; its first entry is the first
    // page's frame number.
    ASSERT_EQ(locked.As<PageLockRecord>().failed, 0u);
    uint32_t firstFrame;
    std::memcpy(&firstFrame, start, sizeof firstFrame);

    // Across the first two pages, after the frame list.
    std::vector<uint8_t> image = FpgaImage(112, 6000);
    // The image starts 64 bytes in, past the frame list, and 6000 bytes plus the header run into
    // the second page.
    std::memcpy(start + 64, image.data(), image.size());
    // Frame times page size, plus start's 0x100 offset within its page, plus the 64 bytes.
    const uint32_t parameters[] = {firstFrame * uint32_t{kPage} + 0x100 + 64, static_cast<uint32_t>(image.size())};
    EXPECT_EQ(host.Command(CMD_PROGRAM_FPGA, parameters), std::vector<uint32_t>{0});
    EXPECT_EQ(ReadStats(emulator, 0)["fpga_programs"], 1u);
    munmap(pages, 4 * kPage);
}

}  // namespace
}  // namespace korvo::test
