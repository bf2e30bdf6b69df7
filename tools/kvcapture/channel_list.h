// The channels one command captures at once, as users type them: "0-3", "0,2", "1",
// or ranges and single channels mixed ("0,2-3").
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace kvcapture {

// The channels in the order given, each from 0 to channelCount - 1 and named once; nothing
// for anything else (an empty item, a range that runs backwards, a channel given twice).
std::optional<std::vector<int>> ParseChannelList(std::string_view text, int channelCount);

}  // namespace kvcapture
