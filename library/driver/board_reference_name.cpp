/*
 * Builds the name shared for one board: "DM642 " and the device number, plus the driver's boot
 * value in 16 hex digits when the channel reports it as a QWORD.
 */
#include "driver/board_reference_name.h"

#include <korvo_wire/requests.h>

#include <cinttypes>
#include <cstdio>

namespace korvo {

std::string BoardReferenceName(int32_t deviceNumber, IKernelInterface2 &channel) {
    std::string name = "DM642 " + std::to_string(deviceNumber);
    uint64_t boot = 0;
    uint32_t type = 0, size = sizeof boot;
    // A failed read, another type or another size all fall back to the plain name. For example,
    // device 2 with boot value 0x1A gives "DM642 2 boot 000000000000001a".
    if (Failed(channel.GetValue(wire::kBootIdValueName, &type, &boot, &size)) || type != wire::kValueTypeQword ||
        size != sizeof boot)
        return name;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, " boot %016" PRIx64, boot);
    return name + suffix;
}

}  // namespace korvo
