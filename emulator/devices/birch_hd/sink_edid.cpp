#include "devices/birch_hd/sink_edid.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>

namespace korvo::emulator {
namespace {

// Three letters of five bits each, 'A' = 1, big-endian.
constexpr uint16_t kManufacturer = ('K' - '@') << 10 | ('R' - '@') << 5 | ('V' - '@');
constexpr uint16_t kProduct = 0x1080;

// 1920 x 1080 progressive at 60 Hz, 148.5 MHz, the usual blanking (280 columns, 45 lines).
constexpr uint8_t kPreferredTiming[18] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                          0x2C, 0x45, 0x00, 0x20, 0xC2, 0x31, 0x00, 0x00, 0x1E};

// A text descriptor: tag, then 13 characters ended by a line feed and padded with spaces.
void PutText(uint8_t *descriptor, uint8_t tag, std::string_view text) {
    std::fill_n(descriptor, 18, 0);
    descriptor[3] = tag;
    std::fill_n(descriptor + 5, 13, ' ');
    size_t length = std::min<size_t>(text.size(), 12);
    std::copy_n(text.begin(), length, descriptor + 5);
    descriptor[5 + length] = '\n';
}

}  // namespace

std::array<uint8_t, kEdidBlockBytes> SinkEdid(unsigned boardNumber) {
    std::array<uint8_t, kEdidBlockBytes> edid{};
    const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::ranges::copy(header, edid.begin());
    edid[8] = kManufacturer >> 8;
    edid[9] = kManufacturer & 0xFF;
    edid[10] = kProduct & 0xFF;
    edid[11] = kProduct >> 8;
    for (int byte = 0; byte < 4; ++byte) edid[12 + byte] = static_cast<uint8_t>(boardNumber >> (8 * byte));
    edid[16] = 1;  // week of manufacture
    edid[17] = 2024 - 1990;
    edid[18] = 1;  // version 1.3
    edid[19] = 3;
    edid[20] = 0x80;  // digital input
    edid[21] = 80;    // 80 x 45 cm
    edid[22] = 45;
    edid[23] = 120;   // gamma 2.2
    edid[24] = 0x0A;  // RGB colour; the first detailed timing is the preferred mode
    const uint8_t chromaticity[10] = {0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54};  // sRGB
    std::ranges::copy(chromaticity, edid.begin() + 25);
    edid[35] = 0x20;  // established: 640 x 480 at 60 Hz
    // Standard timings: 1920 x 1080 (16:9) at 60 Hz, the other seven unused.
    edid[38] = 1920 / 8 - 31;
    edid[39] = 0xC0;
    for (int slot = 1; slot < 8; ++slot) edid[38 + 2 * slot] = edid[39 + 2 * slot] = 0x01;
    std::ranges::copy(kPreferredTiming, edid.begin() + 54);
    PutText(&edid[72], 0xFC, "KORVO HD");
    // Range limits: 24-60 Hz, 15-68 kHz, up to 150 MHz.
    const uint8_t limits[18] = {0, 0, 0, 0xFD, 0, 24, 60, 15, 68, 15, 0x00, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    std::ranges::copy(limits, edid.begin() + 90);
    PutText(&edid[108], 0xFF, "SN" + std::to_string(boardNumber));
    edid[126] = 0;  // no extension blocks
    edid[127] = static_cast<uint8_t>(-std::accumulate(edid.begin(), edid.end() - 1, 0u));
    return edid;
}

}  // namespace korvo::emulator
