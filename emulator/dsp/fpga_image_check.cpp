/*
 * Walks the images laid end to end in `bytes`: each header is copied out, checked for its magic, a
 * length that fits the remaining bytes, a resource in the allowed range and an FNV-1a checksum
 * over its payload, and then skipped. Any failing image rejects the whole span; an empty span also
 * fails, since the first pass finds no header.
 */
#include "dsp/fpga_image_check.h"

#include <korvo_firmware/image_format.h>
#include <korvo_wire/firmware.h>

#include <cstring>

namespace korvo::emulator {

std::optional<std::vector<FpgaImage>> ParseFpgaImages(std::span<const uint8_t> bytes) {
    std::vector<FpgaImage> images;
    do {
        wire::FpgaImageHeader header{};
        if (bytes.size() < sizeof header) return std::nullopt;
        std::memcpy(&header, bytes.data(), sizeof header);
        // A length of at least one header keeps the payload subspan in range and makes every pass
        // shorten `bytes`, so the loop ends.
        if (std::memcmp(header.magic, wire::kFpgaMagic, sizeof header.magic) != 0 ||
            header.imageLength < sizeof header || header.imageLength > bytes.size() ||
            header.resource < uint32_t{wire::kFirstFpgaResource} ||
            header.resource > uint32_t{wire::kLastFpgaResource} ||
            firmware::Fnv1a(bytes.subspan(sizeof header, header.imageLength - sizeof header)) != header.payloadChecksum)
            return std::nullopt;
        images.push_back({header.resource, header.imageLength});
        bytes = bytes.subspan(header.imageLength);
    } while (!bytes.empty());
    return images;
}

}  // namespace korvo::emulator
