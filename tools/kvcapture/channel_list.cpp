/*
 * Parses a comma-separated list of single channels and dash ranges into channel numbers, and
 * rejects entries that are out of range, run backwards or repeat.
 */
#include "channel_list.h"

#include <korvo_base/numbers.h>

#include <algorithm>

namespace kvcapture {

std::optional<std::vector<int>> ParseChannelList(std::string_view text, int channelCount) {
    if (channelCount <= 0) return std::nullopt;
    const auto most = uint64_t(channelCount - 1);
    std::vector<int> channels;
    while (true) {
        size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        size_t dash = item.find('-');
        auto first = korvo::base::ParseNumber(item.substr(0, dash), 0, most);
        // Without a dash, an item is one channel. "2-3" gives first 2 and last 3, and "1" gives 1
        // and 1; with channelCount 4, "0,2-3" yields {0, 2, 3}.
        auto last = dash == std::string_view::npos ? first : korvo::base::ParseNumber(item.substr(dash + 1), 0, most);
        if (!first || !last || *last < *first) return std::nullopt;
        for (uint64_t channel = *first; channel <= *last; ++channel) {
            if (std::ranges::find(channels, int(channel)) != channels.end()) return std::nullopt;
            channels.push_back(int(channel));
        }
        if (comma == std::string_view::npos) return channels;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace kvcapture
