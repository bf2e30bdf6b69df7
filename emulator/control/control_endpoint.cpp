/*
 * Serves one control connection: it reads a single command line from the socket, runs it on the
 * machine and writes back either the ok line followed by the command's output or the error prefix
 * with a message. Only ControlError is turned into an error reply; a connection that sends no
 * usable line gets an error reply at once.
 */
#include "control/control_endpoint.h"

#include "base/stream_text.h"
#include "control/control_commands.h"
#include "control/control_protocol.h"

#include <sys/socket.h>

#include <cerrno>
#include <optional>
#include <string>

namespace korvo::emulator {
namespace {

// The first line the client sends; empty when it sends none within the limit.
std::optional<std::string> ReceiveLine(int socket) {
    std::string line;
    char byte;
    while (line.size() < kControlLineLimit) {
        ssize_t got = recv(socket, &byte, 1, 0);
        // A signal interrupting recv is retried rather than treated as the end of the stream.
        if (got < 0 && errno == EINTR) continue;
        // At end of stream or on a failed read, bytes already received without a newline still
        // count as the command; only a connection that sent nothing yields nullopt.
        if (got <= 0) return line.empty() ? std::nullopt : std::optional(line);
        if (byte == '\n') return line;
        line += byte;
    }
    // A line that reaches kControlLineLimit bytes with no newline is refused the same way as no
    // line at all.
    return std::nullopt;
}

}  // namespace

void ControlEndpoint::Serve(int socket, const Peer &) {
    std::optional<std::string> line = ReceiveLine(socket);
    if (!line) {
        SendText(socket, std::string(kControlErrorPrefix) + "no command line\n");
        return;
    }
    try {
        // RunControlCommand is evaluated before anything is sent, so a throwing command produces
        // only the error line and never a stray ok.
        SendText(socket, std::string(kControlOk) + RunControlCommand(machine_, *line));
    } catch (const ControlError &error) {
        SendText(socket, std::string(kControlErrorPrefix) + error.what() + "\n");
    }
}

}  // namespace korvo::emulator
