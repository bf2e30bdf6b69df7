/*
 * Looks modes up by code in a fixed table of five. Any other code, 1 among them, finds nothing,
 * and LinkModeOr8Bit then gives the table's first entry, code 0.
 */
#include "devices/camera_link/link_modes.h"

#include <algorithm>
#include <iterator>

namespace korvo::emulator {

namespace {

constexpr LinkMode kModes[] = {
    {0, 8, 1, false}, {2, 10, 1, false}, {3, 8, 1, true}, {4, 8, 2, false}, {5, 10, 2, false},
};

}  // namespace

std::optional<LinkMode> FindLinkMode(int32_t code) {
    const LinkMode *found = std::ranges::find(kModes, code, &LinkMode::code);
    if (found == std::end(kModes)) return std::nullopt;
    return *found;
}

LinkMode LinkModeOr8Bit(int32_t code) { return FindLinkMode(code).value_or(kModes[0]); }

}  // namespace korvo::emulator
