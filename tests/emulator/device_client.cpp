/*
 * Acts as a host-side client of one device endpoint over a Unix stream socket. Call writes a
 * request frame (header, then the input bytes) and passes any descriptors with it as SCM_RIGHTS.
 * It then reads the reply in three parts: the reply header, bytesReturned output bytes, then
 * mapCount MapDirectives. It gathers the descriptors that come with any of those reads, maps each
 * directive and writes the mapped address into the output. Every mapping and received descriptor
 * stays open until the client is destroyed, so replies stay usable that long. SendRaw and
 * ClosedByPeer let tests send malformed bytes and see whether the peer hung up.
 */
#include "device_client.h"

#include <korvo_wire/endpoint.h>

#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

namespace korvo::test {
namespace {

using ControlBuffer = std::array<char, CMSG_SPACE(sizeof(int) * wire::kMaxDescriptors)>;

// Loops because a stream socket may deliver fewer bytes than asked. Each recvmsg can carry
// descriptors, which are appended in arrival order, so a directive's fdIndex counts across the
// whole reply. A zero length reads nothing, as for an empty output or no directives.
void ReceiveExactly(int socket, void *data, size_t length, std::vector<int> &fds) {
    auto *bytes = static_cast<char *>(data);
    while (length > 0) {
        iovec part{bytes, length};
        alignas(cmsghdr) ControlBuffer control;
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control.data();
        message.msg_controllen = control.size();
        ssize_t got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
        // Zero means the peer closed and a negative value is an error; either way no full reply
        // can follow.
        if (got <= 0) throw std::runtime_error("connection ended before the reply");
        for (cmsghdr *header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
            // The payload length is cmsg_len less the bare header, so two descriptors give
            // CMSG_LEN(8) - CMSG_LEN(0) = 8 bytes, a count of 2; each is copied bytewise instead
            // of being read through an int pointer.
            size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
                fds.push_back(fd);
            }
        }
        bytes += got;
        length -= static_cast<size_t>(got);
    }
}

}  // namespace

// Connects at once, so a refused or absent endpoint throws here and not on the first Call.
DeviceClient::DeviceClient(const std::string &path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), std::min(path.size() + 1, sizeof address.sun_path - 1));
    socket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(socket_, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        close(socket_);
        throw std::runtime_error("cannot connect to " + path);
    }
}

// Releases everything that Call gathered, so the descriptors in any ClientReply from this client
// are closed from here on.
DeviceClient::~DeviceClient() {
    for (auto [address, length] : mappings_) munmap(address, length);
    for (int fd : fds_) close(fd);
    close(socket_);
}

ClientReply DeviceClient::Call(uint32_t code, std::span<const uint8_t> input, uint32_t outputLength,
                               std::span<const int> fds) {
    // Gives the input length, the output length the caller expects back, and how many descriptors
    // ride with the frame.
    wire::RequestHeader header{code, static_cast<uint32_t>(input.size()), outputLength,
                               static_cast<uint32_t>(fds.size())};
    std::vector<uint8_t> frame(sizeof header);
    std::memcpy(frame.data(), &header, sizeof header);
    frame.insert(frame.end(), input.begin(), input.end());

    iovec part{frame.data(), frame.size()};
    alignas(cmsghdr) ControlBuffer control{};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // A control message is attached only when there are descriptors, sized for exactly that many.
    if (!fds.empty()) {
        message.msg_control = control.data();
        message.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
        cmsghdr *cmsg = CMSG_FIRSTHDR(&message);
        cmsg->cmsg_level = SOL_SOCKET;
        cmsg->cmsg_type = SCM_RIGHTS;
        cmsg->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
        std::memcpy(CMSG_DATA(cmsg), fds.data(), sizeof(int) * fds.size());
    }
    // A partial send counts as failure. MSG_NOSIGNAL turns a closed peer into an error return
    // instead of a SIGPIPE that would end the test process.
    if (sendmsg(socket_, &message, MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size()))
        throw std::runtime_error("request not sent");

    std::vector<int> received;
    wire::ReplyHeader reply;
    // The order of these three reads is the reply's layout: header, output of bytesReturned bytes,
    // then mapCount directives.
    ReceiveExactly(socket_, &reply, sizeof reply, received);
    ClientReply result{reply.error, std::vector<uint8_t>(reply.bytesReturned), {}};
    ReceiveExactly(socket_, result.output.data(), result.output.size(), received);
    std::vector<wire::MapDirective> directives(reply.mapCount);
    ReceiveExactly(socket_, directives.data(), directives.size() * sizeof(wire::MapDirective), received);

    for (const wire::MapDirective &directive : directives) {
        // A four-byte patch asks for MAP_32BIT so the address fits. received.at throws if fdIndex
        // points past the descriptors that arrived.
        int flags = MAP_SHARED | (directive.patchWidth == 4 ? MAP_32BIT : 0);
        void *address = mmap(nullptr, directive.length, PROT_READ | PROT_WRITE, flags, received.at(directive.fdIndex),
                             static_cast<off_t>(directive.fileOffset));
        if (address == MAP_FAILED) throw std::runtime_error("mapping failed");
        mappings_.emplace_back(address, directive.length);
        auto value = reinterpret_cast<uint64_t>(address);
        // Only the low patchWidth bytes of the address are written, at patchOffset in the output.
        std::memcpy(result.output.data() + directive.patchOffset, &value, directive.patchWidth);
    }
    // The descriptors go to the caller and are also kept in fds_ for the destructor to close, so
    // the caller must not close them.
    result.fds = received;
    fds_.insert(fds_.end(), received.begin(), received.end());
    return result;
}

void DeviceClient::SendRaw(std::span<const uint8_t> bytes) { send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

// Waits up to five seconds for the socket to become readable. It is true only when recv then
// reports an orderly close; data arriving or a timeout gives false.
bool DeviceClient::ClosedByPeer() {
    pollfd stream{socket_, POLLIN, 0};
    char byte;
    return poll(&stream, 1, 5000) == 1 && recv(socket_, &byte, 1, 0) == 0;
}

}  // namespace korvo::test
