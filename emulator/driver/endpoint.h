// What the server hands each accepted connection to.
#pragma once

#include <sys/types.h>

namespace korvo::emulator {

// The connecting process, from SO_PEERCRED.
struct Peer {
    pid_t pid;
    uid_t uid;
};

class Endpoint {
public:
    virtual ~Endpoint() = default;
    // Runs on the connection's own thread until the peer leaves or the socket is shut down.
    virtual void Serve(int socket, const Peer &peer) = 0;
};

}  // namespace korvo::emulator
