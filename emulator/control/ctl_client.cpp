/*
 * Client side of the control socket: it joins the command-line words into one line, connects to
 * the running emulator's Unix socket, checks the runtime directory, sends the line and reads until
 * the emulator closes. The reply's first line then picks the output stream and the exit code.
 */
#include "control/ctl_client.h"

#include "base/stream_text.h"
#include "control/control_protocol.h"

#include <korvo_base/runtime_dir.h>
#include <korvo_base/unique_fd.h>
#include <korvo_wire/endpoint.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

namespace korvo::emulator {
namespace {

base::UniqueFd ConnectToControl(const std::string &path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and its terminating NUL, so a path as long as the field is
    // refused with ENAMETOOLONG, which the caller prints through strerror.
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return {};
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    base::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket && connect(socket.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        socket.reset();
    return socket;
}

std::string ReceiveAll(int socket) {
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t got = recv(socket, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        // The emulator closes the connection after answering, so reading stops at end of stream; a
        // failed read returns whatever arrived, possibly nothing.
        if (got <= 0) return text;
        text.append(buffer, static_cast<size_t>(got));
    }
}

}  // namespace

int RunControlClient(std::span<const std::string_view> arguments) {
    if (arguments.empty()) {
        std::cerr << "usage: korvo-emulator ctl COMMAND [ARGS...]\n";
        return 2;
    }
    std::string line;
    // Words are joined with single spaces, e.g. {"eeprom", "0", "3"} becomes "eeprom 0 3", and the
    // newline then ends the line for the endpoint.
    for (std::string_view argument : arguments) line += (line.empty() ? "" : " ") + std::string(argument);
    line += '\n';

    std::string path = base::EndpointPath(wire::kControlEndpoint);
    base::UniqueFd socket = ConnectToControl(path);
    if (!socket) {
        std::cerr << "korvo-emulator: no emulator is running on " << base::RuntimeDirectory() << " ("
                  << std::strerror(errno) << ")\n";
        return 1;
    }
    // Checked before anything is said: commands should reach only our own emulator.
    if (std::optional<std::string> refusal = base::RuntimeDirectoryRefusal(base::RuntimeDirectory())) {
        std::cerr << "korvo-emulator: " << *refusal << ": refusing to use it\n";
        return 1;
    }
    std::string reply;
    // If sending fails the reply stays empty and falls through to the no-answer message below.
    if (SendText(socket.get(), line)) reply = ReceiveAll(socket.get());

    if (reply.starts_with(kControlOk)) {
        // Only the ok line is stripped; the command's output is printed as the emulator sent it.
        std::cout << reply.substr(kControlOk.size()) << std::flush;
        return 0;
    }
    if (reply.starts_with(kControlErrorPrefix)) {
        // The endpoint ends its error message with a newline, so none is added here.
        std::cerr << "korvo-emulator: " << reply.substr(kControlErrorPrefix.size()) << std::flush;
        return 1;
    }
    // An empty reply or one without either prefix lands here, e.g. when the emulator closed the
    // connection without answering.
    std::cerr << "korvo-emulator: the emulator gave no answer\n";
    return 1;
}

}  // namespace korvo::emulator
