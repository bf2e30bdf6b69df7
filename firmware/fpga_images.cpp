/*
 * Lists the fixed size of each FPGA and auxiliary resource and builds the image for one entry. The
 * image is a header of the magic, the resource number, the total size, the payload's FNV-1a
 * checksum and a zero word. A payload of pseudo-random bytes follows, seeded from the resource
 * number, so every build gives the same bytes.
 */
#include "fpga_images.h"

#include "byte_writer.h"
#include "korvo_firmware/image_format.h"
#include "random.h"

#include <korvo_wire/firmware.h>

namespace korvo::firmware {
namespace {

using namespace wire;

constexpr FpgaImageSize kImages[] = {
    {kSpareImage103, 78711},         {kBirchImage, 54338},
    {kBirchVariant3Image, 50480},    {kBirchSecondPartImage, 49135},
    {kBirchHdVariant3Image, 210783}, {kBirchHdVariant3AuxImage, 191118},
    {kSpareImage109, 49130},         {kAlderVariant2Image, 52725},
    {kBirchHdAuxImage, 77681},       {kBirchHdImage, 76570},
    {kVariant4Image, 162802},        {kAlderVariant4AuxImage, 165163},
};
// One entry for each resource number in the range, no more and no fewer.
static_assert(std::size(kImages) == kLastFpgaResource - kFirstFpgaResource + 1);

}  // namespace

std::span<const FpgaImageSize> FpgaImageSizes() { return kImages; }

std::vector<uint8_t> MakeFpgaImage(const FpgaImageSize &image) {
    // A bitstream stand-in: bytes that differ from image to image and look like nothing.
    XorShift32 random(static_cast<uint32_t>(image.resource) * 0x9E3779B9u);
    // The table's size includes the header, so the payload gets what remains.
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
