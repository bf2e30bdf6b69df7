/*
 * Frames driver requests and replies on a stream socket. ReadRequest pulls the header and then the
 * input through a ByteSource, which ReceiveRequest binds to ReceiveExactly on a socket. SendReply
 * lays header, output and map directives into one frame and hands it to SendAll with the reply's
 * descriptors. ServeRequests alternates the two until a request cannot be read or a reply cannot
 * be sent, and either ends the connection.
 */
#include "driver/request_framing.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace korvo::emulator {
namespace {

using ControlBuffer = std::array<char, CMSG_SPACE(sizeof(int) * wire::kMaxDescriptors)>;

// Reads exactly `length` bytes, keeping any descriptors that arrive with them.
// False on end of stream, error, or more descriptors than a frame may carry.
bool ReceiveExactly(int socket, void *data, size_t length, std::vector<base::UniqueFd> &fds) {
    auto *bytes = static_cast<char *>(data);
    while (length > 0) {
        iovec part{bytes, length};
        alignas(cmsghdr) ControlBuffer control;
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control.data();
        message.msg_controllen = control.size();
        // MSG_CMSG_CLOEXEC keeps received descriptors from being inherited by child processes.
        ssize_t got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR) continue;
        // Zero bytes means the peer closed the stream before the frame was complete.
        if (got <= 0) return false;
        for (cmsghdr *header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
            // The count comes from the control message's length: one carrying 3 descriptors has
            // cmsg_len CMSG_LEN(12), giving 3.
            size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
                // Each descriptor is wrapped at once, so it is closed when the request, or a
                // failed read's request, drops the vector.
                fds.emplace_back(fd);
            }
        }
        // A truncated control message means the kernel discarded descriptors, so what arrived no
        // longer matches what was sent.
        if (message.msg_flags & MSG_CTRUNC || fds.size() > wire::kMaxDescriptors) return false;
        bytes += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

bool SendAll(int socket, const std::vector<uint8_t> &frame, const std::vector<int> &fds) {
    size_t sent = 0;
    while (sent < frame.size()) {
        iovec part{const_cast<uint8_t *>(frame.data()) + sent, frame.size() - sent};
        alignas(cmsghdr) ControlBuffer control{};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        // Descriptors go only with the first sendmsg; a partial send continues without them, and a
        // retry after EINTR sends them again because nothing went out.
        if (sent == 0 && !fds.empty()) {  // descriptors ride on the first byte
            message.msg_control = control.data();
            message.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
            cmsghdr *header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
            std::memcpy(CMSG_DATA(header), fds.data(), sizeof(int) * fds.size());
        }
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
        ssize_t put = sendmsg(socket, &message, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        sent += static_cast<size_t>(put);
    }
    return true;
}

// Input arrives in pieces of this size at most: what a claim costs before its bytes come.
constexpr size_t kInputPiece = 64 << 10;

// Reads `length` bytes of input into `input`, growing it by each piece as it arrives; or, with
// no `input`, reads and drops them. False as the source.
bool ReadInput(const ByteSource &source, size_t length, std::vector<uint8_t> *input, std::vector<base::UniqueFd> &fds) {
    // With no input vector, one scratch piece is reused for every read, so dropping a long input
    // costs at most 64 KiB.
    std::vector<uint8_t> dropped(input ? 0 : std::min(length, kInputPiece));
    for (size_t left = length; left > 0;) {
        // For 150000 bytes the pieces are 65536, 65536 and 18928; the vector grows by each piece
        // only just before that piece is read.
        size_t piece = std::min(left, kInputPiece);
        uint8_t *into = dropped.data();
        if (input) {
            input->resize(input->size() + piece);
            into = input->data() + input->size() - piece;
        }
        if (!source(into, piece, fds)) return false;
        left -= piece;
    }
    return true;
}

template <class Record>
void Append(std::vector<uint8_t> &frame, const Record &record) {
    // Appends the record's bytes as laid out in memory, so the wire layout is the struct's own.
    const auto *bytes = reinterpret_cast<const uint8_t *>(&record);
    frame.insert(frame.end(), bytes, bytes + sizeof record);
}

}  // namespace

std::optional<Request> ReadRequest(const ByteSource &source) {
    wire::RequestHeader header;
    Request request;
    if (!source(&header, sizeof header, request.fds)) return std::nullopt;
    // All announced descriptors must arrive with the header's bytes; a count mismatch or an
    // oversized length ends the connection instead of being answered.
    if (header.inputLength > wire::kMaxRequestLength || header.outputLength > wire::kMaxRequestLength ||
        header.fdCount != request.fds.size())
        return std::nullopt;
    request.code = header.code;
    request.outputLength = header.outputLength;
    // Inputs up to kMaxHeldInput are kept; a longer one is still read, to keep the stream in step
    // with the frames, and then dropped.
    bool held = header.inputLength <= kMaxHeldInput;
    // The count is checked again so that no descriptor may arrive with the input bytes.
    if (!ReadInput(source, header.inputLength, held ? &request.input : nullptr, request.fds) ||
        request.fds.size() != header.fdCount)
        return std::nullopt;
    // A nonzero droppedInputLength makes Dispatch answer ERROR_NOT_ENOUGH_MEMORY without calling a
    // handler.
    if (!held) request.droppedInputLength = header.inputLength;
    return request;
}

std::optional<Request> ReceiveRequest(int socket) {
    return ReadRequest([socket](void *data, size_t length, std::vector<base::UniqueFd> &fds) {
        return ReceiveExactly(socket, data, length, fds);
    });
}

bool SendReply(int socket, const Reply &reply) {
    // More descriptors than a frame may carry fails the send, which ends the connection in
    // ServeRequests.
    if (reply.fds.size() > wire::kMaxDescriptors) return false;
    wire::ReplyHeader header{reply.error, static_cast<uint32_t>(reply.output.size()),
                             static_cast<uint32_t>(reply.maps.size()), 0};
    std::vector<uint8_t> frame;
    frame.reserve(sizeof header + reply.output.size() + reply.maps.size() * sizeof(wire::MapDirective));
    Append(frame, header);
    frame.insert(frame.end(), reply.output.begin(), reply.output.end());
    for (const wire::MapDirective &directive : reply.maps) Append(frame, directive);
    return SendAll(socket, frame, reply.fds);
}

void ServeRequests(int socket, const std::function<Reply(Request &)> &handle) {
    // The reply's descriptors belong to the emulator and stay open after they are sent.
    while (std::optional<Request> request = ReceiveRequest(socket))
        if (!SendReply(socket, handle(*request))) return;
}

}  // namespace korvo::emulator
