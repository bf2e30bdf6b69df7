// The key is formatted in 8-bit text and widened: it is all ASCII.
#include "adjustment_key.h"

#include <cstdio>

namespace korvo::viewer {

std::u16string AdjustmentKey(const GUID &configuration, const GUID &adjustment) {
    KvSourceConfig record{};
    kvGetSourceConfiguration(&configuration, &record);
    const uint8_t *d = adjustment.Data4;
    char key[256];
    std::snprintf(key, sizeof key, "kvAdj_%d_%d_%d-%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  int(record.videoStandard), int(record.squarePixel), int(record.videoType), unsigned(adjustment.Data1),
                  unsigned(adjustment.Data2), unsigned(adjustment.Data3), d[0], d[1], d[2], d[3], d[4], d[5], d[6],
                  d[7]);
    return std::u16string(key, key + std::char_traits<char>::length(key));
}

}  // namespace korvo::viewer
