#include "c6000_code.h"

#include "byte_writer.h"
#include "random.h"

namespace korvo::firmware {
namespace {

// Instruction encodings; `side` 0 is the A register file (.S1, .L1, .D1), 1 the B file.
uint32_t Mvk(uint32_t side, uint32_t dst, uint32_t constant) {
    return dst << 23 | (constant & 0xFFFF) << 7 | 0x0A << 2 | side << 1;
}
uint32_t Mvkh(uint32_t side, uint32_t dst, uint32_t constant) {
    return dst << 23 | (constant >> 16) << 7 | 0x1A << 2 | side << 1;
}
uint32_t Add(uint32_t side, uint32_t dst, uint32_t src1, uint32_t src2) {
    return dst << 23 | src2 << 18 | src1 << 13 | 0x03 << 5 | 0x6 << 2 | side << 1;
}
// LDW or STW *+base[offset] with a 5-bit word offset.
uint32_t LoadStoreWord(bool store, uint32_t side, uint32_t reg, uint32_t base, uint32_t offset) {
    return reg << 23 | base << 18 | offset << 13 | 0x5 << 9 | side << 7 | (store ? 0x7u : 0x6u) << 4 | 0x1 << 2 |
           side << 1;
}
constexpr uint32_t kReturn = 0x000C0362;  // B .S2 B3
constexpr uint32_t kNop5 = 0x00008000;
constexpr uint32_t kNop = 0x00000000;

// Registers a routine may use freely: A0-A9 and B0-B2, B4-B9 (B3 holds the return address).
uint32_t WorkRegister(XorShift32 &random, uint32_t side) {
    uint32_t reg = random.Below(9);
    return side == 1 && reg >= 3 ? reg + 1 : reg;
}

void WriteRoutine(ByteWriter &out, XorShift32 &random) {
    uint32_t steps = 4 + random.Below(12);
    for (uint32_t i = 0; i < steps; ++i) {
        uint32_t side = random.Below(2);
        uint32_t a = WorkRegister(random, side), b = WorkRegister(random, side), c = WorkRegister(random, side);
        switch (random.Below(4)) {
        case 0: {
            uint32_t constant = random.Next();
            out.U32(Mvk(side, a, constant));
            out.U32(Mvkh(side, a, constant));
            break;
        }
        case 1: out.U32(LoadStoreWord(false, side, a, b, random.Below(32))); break;
        case 2: out.U32(LoadStoreWord(true, side, a, b, random.Below(32))); break;
        default: out.U32(Add(side, a, b, c)); break;
        }
    }
    out.U32(kReturn);
    out.U32(kNop5);
}

}  // namespace

std::vector<uint8_t> MakeC6000Code(uint32_t size, uint32_t seed) {
    XorShift32 random(seed);
    ByteWriter out;
    // A routine is at most 32 words; the rest of the section is padding.
    constexpr uint32_t kLongestRoutine = 32 * 4;
    while (out.Size() + kLongestRoutine <= size) WriteRoutine(out, random);
    while (out.Size() < size) out.U32(kNop);
    return out.Take();
}

}  // namespace korvo::firmware
