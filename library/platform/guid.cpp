#include "platform/guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace korvo::platform {

std::optional<GuidBytes> CreateGuid() {
    GuidBytes bytes;
    for (size_t filled = 0; filled < bytes.size();) {
        ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0 && errno != EINTR) return std::nullopt;
        if (got > 0) filled += static_cast<size_t>(got);
    }
    // Version 4 in the top nibble of Data3, the variant 10 in the top bits of Data4[0].
    uint16_t data3;
    std::memcpy(&data3, &bytes[6], sizeof data3);
    data3 = static_cast<uint16_t>((data3 & 0x0FFF) | 0x4000);
    std::memcpy(&bytes[6], &data3, sizeof data3);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    return bytes;
}

}  // namespace korvo::platform
