/*
 * Each call opens its own connection to the emulator's Unix stream socket at runtimeDir/control
 * and closes it before returning. SendControlRequest writes one newline-ended line, then reads
 * until the server closes the connection, and keeps what follows a leading "ok\n". ControlServer
 * sends nothing; it connects only to ask the kernel which process holds the other end.
 */
#include "control_request.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

namespace korvo::bench {

namespace {

// A connection to the control socket of `runtimeDir`'s emulator; -1 when there is none.
int ConnectControl(const std::string &runtimeDir) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = runtimeDir + "/control";
    // Copying one byte less than sun_path into the zero-initialised address keeps the path
    // terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::optional<std::string> SendControlRequest(const std::string &runtimeDir, const std::string &line) {
    constexpr std::string_view kOk = "ok\n";
    int fd = ConnectControl(runtimeDir);
    if (fd < 0) return std::nullopt;
    const std::string request = line + "\n";
    bool ok = write(fd, request.data(), request.size()) == ssize_t(request.size());
    std::string answer;
    char buffer[65536];
    // Reads until the server closes (read returns 0) or an error occurs; a short or failed write
    // skips reading entirely.
    for (ssize_t got; ok && (got = read(fd, buffer, sizeof buffer)) > 0;) answer.append(buffer, size_t(got));
    close(fd);
    // An answer of "ok\n42\n" yields "42\n", and a bare "ok\n" yields an empty string.
    if (!ok || !answer.starts_with(kOk)) return std::nullopt;
    return answer.substr(kOk.size());
}

std::optional<pid_t> ControlServer(const std::string &runtimeDir) {
    int fd = ConnectControl(runtimeDir);
    if (fd < 0) return std::nullopt;
    ucred peer{};
    socklen_t length = sizeof peer;
    // SO_PEERCRED reports the credentials of the process at the socket's other end.
    bool known = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0;
    close(fd);
    if (!known) return std::nullopt;
    return peer.pid;
}

}  // namespace korvo::bench
