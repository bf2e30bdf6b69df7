// Request framing on its own, over a socket pair: whole frames arrive with their input and
// descriptors, frames a connection cannot survive are refused, and replies go out in the
// layout the host reads.
#include "driver/request_framing.h"

#include <korvo_base/unique_fd.h>
#include <korvo_wire/endpoint.h>
#include <korvo_wire/requests.h>

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <array>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using emulator::Reply;
using emulator::Request;

// Both ends of one connection: the host's and the driver's.
struct Connection {
    Connection() {
        int ends[2];
        // `SOCK_STREAM` matches the byte stream the driver side reads frames from. Failure throws,
        // so no test runs on a half-made pair.
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) throw std::runtime_error("socketpair");
        host.reset(ends[0]);
        driver.reset(ends[1]);
    }
    base::UniqueFd host;
    base::UniqueFd driver;
};

// Writes the header, then `inputSent` bytes of the pattern i*13+7 kept to its low byte (7, 20, 33,
// …). `inputSent` can fall short of `inputLength` to cut a frame. Because the pattern varies,
// input read from the wrong offset would not compare equal.
std::vector<uint8_t> Frame(uint32_t code, uint32_t inputLength, uint32_t outputLength, uint32_t fdCount,
                           size_t inputSent) {
    wire::RequestHeader header{code, inputLength, outputLength, fdCount};
    std::vector<uint8_t> bytes(sizeof header + inputSent);
    std::memcpy(bytes.data(), &header, sizeof header);
    for (size_t i = 0; i < inputSent; ++i) bytes[sizeof header + i] = static_cast<uint8_t>(i * 13 + 7);
    return bytes;
}

std::vector<uint8_t> Frame(uint32_t code, uint32_t inputLength, uint32_t outputLength, uint32_t fdCount) {
    return Frame(code, inputLength, outputLength, fdCount, inputLength);
}

// Memory objects, each an inode of its own, so that a descriptor that arrives can be told
// apart from the others.
std::vector<base::UniqueFd> Objects(size_t count) {
    std::vector<base::UniqueFd> objects;
    // Each `memfd_create` makes a new inode, which is what `SameObject` tells apart.
    for (size_t i = 0; i < count; ++i) objects.emplace_back(memfd_create("korvo-framing-test", MFD_CLOEXEC));
    return objects;
}

// Sends `bytes` with `fds` riding on the first byte, then ends the host's side of the stream.
// Runs on a thread of its own: a long frame fills the socket before the driver reads it.
std::thread SendAndHangUp(int socket, std::vector<uint8_t> bytes, const std::vector<base::UniqueFd> &fds) {
    // Only descriptor numbers are copied into the thread. The caller's `fds` must stay open until
    // the thread is joined, which is why each test holds `sent` past `join`.
    std::vector<int> numbers;
    for (const base::UniqueFd &fd : fds) numbers.push_back(fd.get());
    return std::thread([socket, bytes = std::move(bytes), numbers] {
        // The buffer has room for every descriptor; it is attached only to the first `sendmsg`, so
        // all descriptors arrive with the frame's first bytes.
        std::vector<char> control(CMSG_SPACE(sizeof(int) * numbers.size()));
        for (size_t sent = 0; sent < bytes.size();) {
            iovec part{const_cast<uint8_t *>(bytes.data()) + sent, bytes.size() - sent};
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            if (sent == 0 && !numbers.empty()) {
                message.msg_control = control.data();
                message.msg_controllen = control.size();
                cmsghdr *header = CMSG_FIRSTHDR(&message);
                header->cmsg_level = SOL_SOCKET;
                header->cmsg_type = SCM_RIGHTS;
                header->cmsg_len = CMSG_LEN(sizeof(int) * numbers.size());
                std::memcpy(CMSG_DATA(header), numbers.data(), sizeof(int) * numbers.size());
            }
            // `MSG_NOSIGNAL` turns a closed driver end into an error return rather than a SIGPIPE
            // that would end the test process.
            ssize_t put = sendmsg(socket, &message, MSG_NOSIGNAL);
            if (put <= 0) break;  // the driver hung up
            sent += static_cast<size_t>(put);
        }
        // Half-closing gives the driver end-of-stream after the frame, which a following
        // `ReceiveRequest` must report as no request.
        shutdown(socket, SHUT_WR);
    });
}

// Descriptor numbers change in transit, so two descriptors are the same object only if device and
// inode both match.
bool SameObject(int a, int b) {
    struct stat first {
    }, second{};
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_ino == second.st_ino &&
           first.st_dev == second.st_dev;
}

TEST(RequestFraming, WholeFramesArriveWithTheirInputAndDescriptors) {
    const struct {
        const char *what;
        uint32_t code;
        uint32_t inputLength;
        uint32_t outputLength;
        size_t fds;
    } cases[] = {
        {"no input, no descriptors", wire::IOCTL_DM642_MAP_WINDOWS64, 0, 128, 0},
        {"a record and a descriptor", wire::IOCTL_DM642_SET_EVENT64, 64, 0, 1},
        {"as many descriptors as a frame carries", wire::IOCTL_DM642_SET_EVENT64, 64, 0, wire::kMaxDescriptors},
        {"the longest input held and the longest output", wire::IOCTL_DM642_WRITE_MEMORY, emulator::kMaxHeldInput,
         wire::kMaxRequestLength, 0},
    };
    for (const auto &good : cases) {
        SCOPED_TRACE(good.what);
        Connection connection;
        std::vector<base::UniqueFd> sent = Objects(good.fds);
        std::vector<uint8_t> frame =
            Frame(good.code, good.inputLength, good.outputLength, static_cast<uint32_t>(good.fds));
        std::thread host = SendAndHangUp(connection.host.get(), frame, sent);
        // A second receive is made before the join. Both must come first: the sender of a long
        // frame blocks until the driver reads, and end-of-stream comes only after the whole frame
        // is sent.
        std::optional<Request> request = emulator::ReceiveRequest(connection.driver.get());
        std::optional<Request> after = emulator::ReceiveRequest(connection.driver.get());
        host.join();

        ASSERT_TRUE(request);
        EXPECT_EQ(request->code, good.code);
        EXPECT_EQ(request->outputLength, good.outputLength);
        EXPECT_TRUE(std::equal(request->input.begin(), request->input.end(),
                               frame.begin() + sizeof(wire::RequestHeader), frame.end()));
        EXPECT_EQ(request->input.size(), good.inputLength);
        // An input up to `kMaxHeldInput` bytes is kept whole, so nothing is counted as dropped.
        EXPECT_EQ(request->droppedInputLength, 0u);
        ASSERT_EQ(request->fds.size(), good.fds);
        // Descriptors must arrive in the order sent.
        for (size_t i = 0; i < good.fds; ++i) EXPECT_TRUE(SameObject(request->fds[i].get(), sent[i].get())) << i;
        EXPECT_FALSE(after) << "the stream has ended";
    }
}

// Each case must make `ReceiveRequest` return no request. The cases include a header-sized lead of
// HTTP text, a descriptor count that disagrees with what was attached, and lengths above
// `kMaxRequestLength`.
TEST(RequestFraming, FramesAConnectionCannotSurviveAreRefused) {
    constexpr uint32_t kCode = wire::IOCTL_DM642_SET_EVENT64;
    const std::string_view text = "GET / HTTP/1.1\r\n\r\n";
    const struct {
        const char *what;
        std::vector<uint8_t> bytes;
        size_t fds;
    } cases[] = {
        {"nothing at all", {}, 0},
        {"a header cut short", std::vector<uint8_t>(7, 0), 0},
        {"input cut short", Frame(kCode, 64, 0, 0, 10), 0},
        {"input longer than any request", Frame(kCode, wire::kMaxRequestLength + 1, 0, 0, 0), 0},
        {"output longer than any request", Frame(kCode, 0, wire::kMaxRequestLength + 1, 0), 0},
        {"a descriptor announced but not sent", Frame(kCode, 64, 0, 1), 0},
        {"a descriptor sent but not announced", Frame(kCode, 64, 0, 0), 1},
        {"more descriptors than a frame carries", Frame(kCode, 64, 0, wire::kMaxDescriptors + 1),
         wire::kMaxDescriptors + 1},
        {"text where a header belongs", {text.begin(), text.end()}, 0},
    };
    for (const auto &bad : cases) {
        SCOPED_TRACE(bad.what);
        Connection connection;
        std::vector<base::UniqueFd> sent = Objects(bad.fds);
        std::thread host = SendAndHangUp(connection.host.get(), bad.bytes, sent);
        EXPECT_FALSE(emulator::ReceiveRequest(connection.driver.get()));
        // Closing the driver end makes any send still pending in the host thread fail, so the join
        // below returns.
        connection.driver.reset();  // as the server does after a refused frame
        host.join();
    }
}

// An input longer than the driver holds, up to `kMaxRequestLength`, is still read off the socket.
// It comes back as an empty input with its length in `droppedInputLength`, and its descriptor is
// kept. The frame appended after it must then parse, which shows the dropped bytes were consumed
// and did not shift the stream.
TEST(RequestFraming, AnInputLongerThanTheDriverHoldsIsReadAndDropped) {
    for (uint32_t length : {emulator::kMaxHeldInput + 1, wire::kMaxRequestLength}) {
        SCOPED_TRACE(length);
        Connection connection;
        std::vector<base::UniqueFd> sent = Objects(1);
        std::vector<uint8_t> bytes = Frame(wire::IOCTL_DM642_SET_EVENT64, length, 0, 1);
        std::vector<uint8_t> next = Frame(wire::IOCTL_DM642_QUERY_VERSION, 64, 64, 0);
        bytes.insert(bytes.end(), next.begin(), next.end());
        std::thread host = SendAndHangUp(connection.host.get(), bytes, sent);
        std::optional<Request> dropped = emulator::ReceiveRequest(connection.driver.get());
        std::optional<Request> after = emulator::ReceiveRequest(connection.driver.get());
        host.join();

        ASSERT_TRUE(dropped);
        EXPECT_EQ(dropped->code, wire::IOCTL_DM642_SET_EVENT64);
        EXPECT_EQ(dropped->droppedInputLength, length);
        EXPECT_TRUE(dropped->input.empty());
        EXPECT_EQ(dropped->fds.size(), 1u);
        ASSERT_TRUE(after) << "the frame after it is read as ever";
        EXPECT_EQ(after->code, wire::IOCTL_DM642_QUERY_VERSION);
        EXPECT_TRUE(std::equal(after->input.begin(), after->input.end(), next.begin() + sizeof(wire::RequestHeader)));
    }
}

// Reads `length` bytes, keeping the descriptors that come with them.
std::vector<uint8_t> ReceiveExactly(int socket, size_t length, std::vector<base::UniqueFd> &fds) {
    std::vector<uint8_t> bytes(length);
    for (size_t got = 0; got < length;) {
        iovec part{bytes.data() + got, length - got};
        // Room for `kMaxDescriptors`, the most a frame may carry.
        alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int) * wire::kMaxDescriptors)> control;
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control.data();
        message.msg_controllen = control.size();
        ssize_t received = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
        if (received <= 0) throw std::runtime_error("the reply ended early");
        // A control message's descriptor count is its length less `CMSG_LEN(0)`, divided by the
        // size of an int.
        for (cmsghdr *header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header))
            for (size_t i = 0; i < (header->cmsg_len - CMSG_LEN(0)) / sizeof(int); ++i) {
                int fd;
                // `memcpy` avoids reading an int through a possibly unaligned `CMSG_DATA` pointer.
                std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
                fds.emplace_back(fd);
            }
        got += static_cast<size_t>(received);
    }
    return bytes;
}

// The expected layout is the reply header, then the output bytes, then the map directives, with
// the descriptors attached to the stream. `kLength` below is that sum for 8 output bytes and one
// directive.
TEST(RequestFraming, AReplyGoesOutAsHeaderOutputDirectivesAndDescriptors) {
    Connection connection;
    base::UniqueFd memory = std::move(Objects(1).front());
    Reply reply;
    reply.error = wire::kErrorInsufficientBuffer;
    reply.output = {1, 2, 3, 4, 5, 6, 7, 8};
    // Only `patchOffset`, `patchWidth`, `fileOffset` and `length` are checked below: 4, 4, 0x1000
    // and 0x2000.
    reply.maps.push_back({0, 4, 4, 0, 0x1000, 0x2000});
    // The reply holds the bare number, and `memory` keeps the object open while it is sent.
    reply.fds.push_back(memory.get());
    ASSERT_TRUE(emulator::SendReply(connection.driver.get(), reply));

    std::vector<base::UniqueFd> fds;
    constexpr size_t kLength = sizeof(wire::ReplyHeader) + 8 + sizeof(wire::MapDirective);
    std::vector<uint8_t> bytes = ReceiveExactly(connection.host.get(), kLength, fds);
    wire::ReplyHeader header;
    std::memcpy(&header, bytes.data(), sizeof header);
    EXPECT_EQ(header.error, wire::kErrorInsufficientBuffer);
    // `bytesReturned` counts the 8 output bytes even though the reply carries an error.
    EXPECT_EQ(header.bytesReturned, 8u);
    EXPECT_EQ(header.mapCount, 1u);
    EXPECT_TRUE(std::equal(reply.output.begin(), reply.output.end(), bytes.begin() + sizeof header));
    wire::MapDirective directive;
    std::memcpy(&directive, bytes.data() + sizeof header + 8, sizeof directive);
    EXPECT_EQ(directive.patchOffset, 4u);
    EXPECT_EQ(directive.patchWidth, 4u);
    EXPECT_EQ(directive.fileOffset, 0x1000u);
    EXPECT_EQ(directive.length, 0x2000u);
    ASSERT_EQ(fds.size(), 1u);
    EXPECT_TRUE(SameObject(fds[0].get(), memory.get()));
}

// One descriptor over `kMaxDescriptors` makes `SendReply` fail.
TEST(RequestFraming, AReplyWithMoreDescriptorsThanAFrameCarriesIsNotSent) {
    Connection connection;
    std::vector<base::UniqueFd> objects = Objects(wire::kMaxDescriptors + 1);
    Reply reply;
    for (const base::UniqueFd &object : objects) reply.fds.push_back(object.get());
    EXPECT_FALSE(emulator::SendReply(connection.driver.get(), reply));

    // Closing the driver end lets the host read end-of-stream. A 0 from `recv` shows that no
    // partial reply was written before the refusal.
    connection.driver.reset();
    char byte;
    EXPECT_EQ(recv(connection.host.get(), &byte, 1, 0), 0) << "nothing went out";
}

}  // namespace
}  // namespace korvo::test
