/*
 * FNV-1a: each byte is xored into the hash, which is then multiplied by the prime modulo 2^32;
 * empty input returns the offset basis.
 */
#include "korvo_firmware/image_format.h"

namespace korvo::firmware {

uint32_t Fnv1a(std::span<const uint8_t> bytes) {
    constexpr uint32_t kOffsetBasis = 0x811C9DC5;
    constexpr uint32_t kPrime = 0x01000193;
    uint32_t hash = kOffsetBasis;
    for (uint8_t byte : bytes) {
        hash ^= byte;
        hash *= kPrime;
    }
    return hash;
}

}  // namespace korvo::firmware
