#include "control_request.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

namespace korvo::bench {

std::optional<std::string> SendControlRequest(const std::string &runtimeDir, const std::string &line) {
    constexpr std::string_view kOk = "ok\n";
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = runtimeDir + "/control";
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const std::string request = line + "\n";
    bool ok = connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
              write(fd, request.data(), request.size()) == ssize_t(request.size());
    std::string answer;
    char buffer[256];
    for (ssize_t got; ok && (got = read(fd, buffer, sizeof buffer)) > 0;) answer.append(buffer, size_t(got));
    close(fd);
    if (!ok || !answer.starts_with(kOk)) return std::nullopt;
    return answer.substr(kOk.size());
}

}  // namespace korvo::bench
