/*
 * Creates a unique empty file under /tmp, points KORVO_DEBUG_FILE at it and registers this object
 * with SetDebugSwitch; the destructor undoes these in reverse order and deletes the file, and Text
 * reads the file back whole.
 */
#include "debug_capture.h"

#include "core/debug_print.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace korvo::test {

DebugCapture::DebugCapture() {
    char path[] = "/tmp/korvo-debug-XXXXXX";
    int file = mkstemp(path);
    if (file < 0) throw std::runtime_error("no file for the debug output");
    // Only the name is kept, and each Text call opens the file afresh.
    close(file);
    path_ = path;
    setenv("KORVO_DEBUG_FILE", path_.c_str(), 1);
    SetDebugSwitch(this);
}

DebugCapture::~DebugCapture() {
    SetDebugSwitch(nullptr);
    unsetenv("KORVO_DEBUG_FILE");
    unlink(path_.c_str());
}

std::string DebugCapture::Text() const {
    std::ifstream file(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace korvo::test
