// Switches the library's debug output on and collects it in a file of its own while alive.
#pragma once

#include <string>

namespace korvo::test {

class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture &) = delete;
    DebugCapture &operator=(const DebugCapture &) = delete;

    std::string Text() const;

private:
    std::string path_;
};

}  // namespace korvo::test
