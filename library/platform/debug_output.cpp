#include "platform/debug_output.h"

#include <korvo_base/text.h>
#include <korvo_base/unique_fd.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace korvo::platform {

void OutputDebugString(std::u16string_view message) {
    std::string text = base::Utf16ToUtf8Replacing(message);
    base::UniqueFd file;
    if (const char *path = std::getenv("KORVO_DEBUG_FILE"); path && *path)
        file.reset(open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    // One write per message, so that messages of several threads and processes never mix.
    ssize_t written = write(file ? file.get() : STDERR_FILENO, text.data(), text.size());
    (void)written;  // a debug message that cannot be written is lost, as on the system
}

}  // namespace korvo::platform
