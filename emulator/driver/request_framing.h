// Driver requests on a device endpoint: RequestHeader + input (+ descriptors) in,
// ReplyHeader + output + MapDirectives (+ descriptors) out.
#pragma once

#include <korvo_base/unique_fd.h>
#include <korvo_wire/endpoint.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvo::emulator {

struct Request {
    uint32_t code = 0;
    uint32_t outputLength = 0;
    std::vector<uint8_t> input;
    std::vector<base::UniqueFd> fds;
};

struct Reply {
    uint32_t error = wire::kErrorSuccess;
    std::string reason;  // why it was refused, for the guest-error log; never sent
    std::vector<uint8_t> output;
    std::vector<wire::MapDirective> maps;
    std::vector<int> fds;  // the emulator's own memory objects, which outlive the reply
};

// Empty when the peer has gone or sent a frame the connection cannot survive
// (too long, too many descriptors, or descriptors other than it announced).
std::optional<Request> ReceiveRequest(int socket);
bool SendReply(int socket, const Reply &reply);

// Answers requests until the connection ends.
void ServeRequests(int socket, const std::function<Reply(Request &)> &handle);

}  // namespace korvo::emulator
