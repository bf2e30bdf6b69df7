/*
 * Sends a whole text over a stream socket, calling send again until every byte is out.
 */
#include "base/stream_text.h"

#include <sys/socket.h>

#include <cerrno>

namespace korvo::emulator {

bool SendText(int socket, std::string_view text) {
    while (!text.empty()) {
        // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE.
        ssize_t put = send(socket, text.data(), text.size(), MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        text.remove_prefix(static_cast<size_t>(put));
    }
    return true;
}

}  // namespace korvo::emulator
