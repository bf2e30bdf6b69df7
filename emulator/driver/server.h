// The emulator's UNIX stream sockets: accepts connections on every endpoint and
// serves each on a thread of its own, up to a number per endpoint, as a device takes only so
// many open handles; a connection beyond it is closed at once. Endpoints go away with the
// server.
#pragma once

#include "driver/endpoint.h"
#include "driver/guest_error_log.h"

#include <korvo_base/unique_fd.h>

#include <atomic>
#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace korvo::emulator {

class Server {
public:
    // Connections one endpoint serves at once. Each costs a thread and whatever its requests
    // hold (request_framing: kMaxHeldInput), so this bounds what clients can make the emulator
    // take; a host process uses one or two per board.
    static constexpr size_t kMaxConnectionsPerEndpoint = 64;

    // With `logRefusals`, a guest-error line says when connections begin to be closed for the
    // limit.
    Server(std::string directory, bool logRefusals) : directory_(std::move(directory)), logRefusals_(logRefusals) {}
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;
    ~Server();

    // Creates the socket `name` in the directory; throws std::system_error.
    void Listen(const std::string &name, Endpoint &endpoint);
    // Accepts connections until `stopFd` becomes readable.
    void Run(int stopFd);

private:
    struct Listener {
        std::string path;
        base::UniqueFd socket;
        Endpoint *endpoint;
        GuestErrorLog log;
        bool refusing = false;  // connections have been refused since the last one accepted
    };
    struct Connection {
        const Listener *listener;
        base::UniqueFd socket;
        std::atomic<bool> finished{false};
        std::thread thread;
    };

    void Accept(Listener &listener);
    void JoinFinished();

    std::string directory_;
    bool logRefusals_;
    std::vector<Listener> listeners_;
    std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace korvo::emulator
