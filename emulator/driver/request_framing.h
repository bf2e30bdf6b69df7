// Driver requests on a device endpoint: RequestHeader + input (+ descriptors) in,
// ReplyHeader + output + MapDirectives (+ descriptors) out.
//
// A header only claims its input's length: the input is taken in as it arrives, so a claim
// costs nothing until its bytes come, and a connection never holds more input than
// kMaxHeldInput. A longer input is read and dropped, and the request is answered with the
// driver's error for want of memory (request_routes: Dispatch).
#pragma once

#include <korvo_base/unique_fd.h>
#include <korvo_wire/endpoint.h>
#include <korvo_wire/requests.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvo::emulator {

// The longest input a request may make the driver hold: the longest the host sends (a chunk of
// DSP memory with its header), with room to spare.
inline constexpr uint32_t kMaxHeldInput = wire::kRequestChunkSize + 4096;

struct Request {
    uint32_t code = 0;
    uint32_t outputLength = 0;
    std::vector<uint8_t> input;
    std::vector<base::UniqueFd> fds;
    uint32_t droppedInputLength = 0;  // an input longer than kMaxHeldInput, read and dropped
};

struct Reply {
    uint32_t error = wire::kErrorSuccess;
    std::string reason;  // why it was refused, for the guest-error log; never sent
    std::vector<uint8_t> output;
    std::vector<wire::MapDirective> maps;
    std::vector<int> fds;  // the emulator's own memory objects, which outlive the reply
};

// Reads exactly `length` bytes of a frame into `data`, adding the descriptors that come with
// them to `fds`; false when the stream ends or breaks first, or brings more descriptors than
// a frame may carry.
using ByteSource = std::function<bool(void *data, size_t length, std::vector<base::UniqueFd> &fds)>;

// The next request from `source`. Empty when the stream has ended or holds a frame the
// connection cannot survive (too long, too many descriptors, or descriptors other than it
// announced).
std::optional<Request> ReadRequest(const ByteSource &source);
// ReadRequest from a connection's socket.
std::optional<Request> ReceiveRequest(int socket);
bool SendReply(int socket, const Reply &reply);

// Answers requests until the connection ends.
void ServeRequests(int socket, const std::function<Reply(Request &)> &handle);

}  // namespace korvo::emulator
