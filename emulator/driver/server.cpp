#include "driver/server.h"

#include "base/system_error.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

namespace korvo::emulator {
namespace {

std::optional<Peer> PeerOf(int socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return std::nullopt;
    return Peer{credentials.pid, credentials.uid};
}

// Only our own user and root may talk to the boards, as with a device node.
bool MayConnect(const Peer &peer) { return peer.uid == geteuid() || peer.uid == 0; }

}  // namespace

Server::~Server() {
    for (const Listener &listener : listeners_) unlink(listener.path.c_str());
    for (const auto &connection : connections_) shutdown(connection->socket.get(), SHUT_RDWR);
    for (const auto &connection : connections_) connection->thread.join();
}

void Server::Listen(const std::string &name, Endpoint &endpoint) {
    std::string path = directory_ + "/" + name;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) throw std::system_error(ENAMETOOLONG, std::generic_category(), path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    base::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) ThrowErrno("socket");
    // We hold the runtime directory's lock, so a socket left there is stale. unlink removes a
    // link itself, never what it names; bind makes the socket anew and fails on anything that
    // took its place meanwhile.
    unlink(path.c_str());
    if (bind(socket.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        ThrowErrno("bind " + path);
    listeners_.push_back({path, std::move(socket), &endpoint, GuestErrorLog(logRefusals_, name)});
    if (listen(listeners_.back().socket.get(), SOMAXCONN) != 0) ThrowErrno("listen " + path);
}

void Server::Run(int stopFd) {
    std::vector<pollfd> polled{{stopFd, POLLIN, 0}};
    for (const Listener &listener : listeners_) polled.push_back({listener.socket.get(), POLLIN, 0});
    for (;;) {
        if (poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR) continue;
            ThrowErrno("poll");
        }
        if (polled[0].revents) return;
        JoinFinished();
        for (size_t i = 1; i < polled.size(); ++i)
            if (polled[i].revents & POLLIN) Accept(listeners_[i - 1]);
    }
}

void Server::Accept(Listener &listener) {
    base::UniqueFd socket(accept4(listener.socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!socket) return;  // the client gave up already
    std::optional<Peer> peer = PeerOf(socket.get());
    if (!peer || !MayConnect(*peer)) return;
    // Finished connections were joined just before, so these are the ones still served.
    auto open = static_cast<size_t>(
        std::ranges::count(connections_, &listener, [](const auto &connection) { return connection->listener; }));
    if (open >= kMaxConnectionsPerEndpoint) {
        // Said once while it stays full: a client that keeps trying does not flood the log.
        if (!listener.refusing) listener.log.RefusedConnection(open);
        listener.refusing = true;
        return;
    }
    listener.refusing = false;

    auto connection = std::make_unique<Connection>();
    connection->listener = &listener;
    connection->socket = std::move(socket);
    Connection &started = *connection;
    try {
        started.thread = std::thread([&started, endpoint = listener.endpoint, peer = *peer] {
            try {
                endpoint->Serve(started.socket.get(), peer);
            } catch (const std::exception &) {
                // A request we could not serve (e.g. no memory) ends this connection only.
            }
            // The peer sees the end now; the descriptor closes when the thread is joined.
            shutdown(started.socket.get(), SHUT_RDWR);
            started.finished = true;
        });
    } catch (const std::system_error &) {
        return;  // no thread to serve it: the client sees the connection close
    }
    connections_.push_back(std::move(connection));
}

void Server::JoinFinished() {
    std::erase_if(connections_, [](const std::unique_ptr<Connection> &connection) {
        if (!connection->finished) return false;
        connection->thread.join();
        return true;
    });
}

}  // namespace korvo::emulator
