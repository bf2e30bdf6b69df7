// The emulator's UNIX stream sockets: accepts connections on every endpoint and
// serves each on a thread of its own. Endpoints go away with the server.
#pragma once

#include "driver/endpoint.h"

#include <korvo_base/unique_fd.h>

#include <atomic>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace korvo::emulator {

class Server {
public:
    explicit Server(std::string directory) : directory_(std::move(directory)) {}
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
    };
    struct Connection {
        base::UniqueFd socket;
        std::atomic<bool> finished{false};
        std::thread thread;
    };

    void Accept(const Listener &listener);
    void JoinFinished();

    std::string directory_;
    std::vector<Listener> listeners_;
    std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace korvo::emulator
