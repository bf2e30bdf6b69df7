// A small deterministic generator (xorshift32), so the generated images are the same on
// every build.
#pragma once

#include <cstdint>

namespace korvo::firmware {

class XorShift32 {
public:
    explicit XorShift32(uint32_t seed) : state_(seed ? seed : 0x6B6F7276) {}

    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    uint32_t Below(uint32_t bound) { return Next() % bound; }

private:
    uint32_t state_;
};

}  // namespace korvo::firmware
