#include "fpga_images.h"

#include "byte_writer.h"
#include "korvo_firmware/image_format.h"
#include "random.h"

#include <korvo_wire/firmware.h>

namespace korvo::firmware {
namespace {

constexpr FpgaImageSize kImages[] = {
    {103, 78711}, {104, 54338}, {105, 50480},  {106, 49135},  {107, 210783}, {108, 191118},
    {109, 49130}, {110, 52725}, {111, 77681}, {112, 76570}, {113, 162802}, {114, 165163},
};

}  // namespace

std::span<const FpgaImageSize> FpgaImageSizes() { return kImages; }

std::vector<uint8_t> MakeFpgaImage(const FpgaImageSize &image) {
    // A bitstream stand-in: bytes that differ from image to image and look like nothing.
    XorShift32 random(static_cast<uint32_t>(image.resource) * 0x9E3779B9u);
    std::vector<uint8_t> payload(image.size - sizeof(wire::FpgaImageHeader));
    for (uint8_t &byte : payload) byte = static_cast<uint8_t>(random.Next() >> 24);

    ByteWriter out;
    out.Bytes({reinterpret_cast<const uint8_t *>(wire::kFpgaMagic), sizeof wire::kFpgaMagic});
    out.U32(static_cast<uint32_t>(image.resource));
    out.U32(image.size);
    out.U32(Fnv1a(payload));
    out.U32(0);
    out.Bytes(payload);
    return out.Take();
}

}  // namespace korvo::firmware
