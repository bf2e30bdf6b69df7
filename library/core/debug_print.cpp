/*
 * Formats printf-style messages and hands them, as UTF-16, to the platform debug output. This
 * happens only while the stored switch pointer is non-null; the pointer is never dereferenced.
 */
#include "core/debug_print.h"

#include "platform/debug_output.h"

#include <korvo_base/text.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace korvo {
namespace {
std::atomic<void *> debugSwitch{nullptr};
constexpr size_t kMessageCharacters = 256;
}  // namespace

void SetDebugSwitch(void *enable) { debugSwitch.store(enable); }

bool DebugOutputEnabled() { return debugSwitch.load() != nullptr; }

void DebugPrint(const char *format, ...) {
    if (!DebugOutputEnabled()) return;
    // Four bytes per character leave room for 256 characters of up to four UTF-8 bytes each;
    // vsnprintf cuts longer output.
    char buffer[kMessageCharacters * 4];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // Text that does not convert to UTF-16 is sent as an empty message.
    std::u16string message = base::Utf8ToUtf16(buffer).value_or(u"");
    if (message.size() >= kMessageCharacters) message.resize(kMessageCharacters - 1);
    platform::OutputDebugString(message);
}

}  // namespace korvo
