// The options of a sub-command: "--name VALUE" or a bare "--flag", and the plain words
// between them. Whatever is wrong is said on standard error; the caller exits with 2.
#pragma once

#include "commands.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kvcapture {

struct OptionSpec {
    const char *name;  // with its dashes
    bool takesValue;
};

class Options {
public:
    // Nothing for an unknown option or one without its value.
    static std::optional<Options> Parse(const Arguments &arguments, const std::vector<OptionSpec> &specs);

    bool Has(const std::string &name) const { return values_.count(name) != 0; }
    const std::string &Value(const std::string &name) const { return values_.at(name); }
    std::string ValueOr(const std::string &name, const std::string &fallback) const;
    const std::vector<std::string> &Words() const { return words_; }

    // Leaves `value` alone when the option is absent; false (and says why) when present but
    // not a number from `min` to `max`.
    bool ReadNumber(const std::string &name, long long min, long long max, long long &value) const;

private:
    std::map<std::string, std::string> values_;
    std::vector<std::string> words_;
};

}  // namespace kvcapture
