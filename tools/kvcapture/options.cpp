/*
 * Parses a command's arguments against its list of option specs. Arguments that do not start with
 * "--" become plain words, in order. Known options go into a map, with an empty string for flags.
 * Value lookups and number checks then read from that map.
 */
#include "options.h"

#include <korvo_base/numbers.h>

#include <algorithm>
#include <cstdio>

namespace kvcapture {

// Names must match a spec exactly. A repeated option keeps its last value. A value option takes
// the next argument even when that argument starts with "--".
std::optional<Options> Options::Parse(const Arguments &arguments, const std::vector<OptionSpec> &specs) {
    Options options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (!argument.starts_with("--")) {
            options.words_.push_back(argument);
            continue;
        }
        auto spec = std::find_if(specs.begin(), specs.end(), [&](const OptionSpec &s) { return argument == s.name; });
        if (spec == specs.end()) {
            std::fprintf(stderr, "kvcapture: unknown option '%s'\n", argument.c_str());
            return std::nullopt;
        }
        if (!spec->takesValue) {
            // An empty string is stored so that Has reports the flag as present.
            options.values_[argument] = "";
        } else if (i + 1 < arguments.size()) {
            options.values_[argument] = arguments[++i];
        } else {
            std::fprintf(stderr, "kvcapture: %s needs a value\n", argument.c_str());
            return std::nullopt;
        }
    }
    return options;
}

std::string Options::ValueOr(const std::string &name, const std::string &fallback) const {
    return Has(name) ? Value(name) : fallback;
}

// Returns true with value untouched when the option is absent. A present value outside the range,
// or any value when the range is empty, prints a message and returns false.
bool Options::ReadNumber(const std::string &name, long long min, long long max, long long &value) const {
    if (!Has(name)) return true;
    // Numbers are typed without a sign; an empty range (no connector on a board without any)
    // takes none at all.
    auto number = max >= 0 && min <= max
                      ? korvo::base::ParseNumber(Value(name), uint64_t(std::max(min, 0LL)), uint64_t(max))
                      : std::nullopt;
    if (!number) {
        std::fprintf(stderr, "kvcapture: bad %s '%s' (a number from %lld to %lld)\n", name.c_str(), Value(name).c_str(),
                     min, max);
        return false;
    }
    value = (long long)*number;
    return true;
}

}  // namespace kvcapture
