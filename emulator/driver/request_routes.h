// Tables that route a device request to its handler after checking the lengths
// that the request's record fixes, helpers to build replies and refusals, and the report
// of every refusal.
#pragma once

#include "driver/guest_error_log.h"
#include "driver/request_framing.h"

#include <korvo_wire/endpoint.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace korvo::emulator {

inline constexpr uint32_t kVariableLength = UINT32_MAX;

// A refusal: the error code the guest gets, and the reason the guest-error log gives.
inline Reply Failure(uint32_t error, std::string reason) {
    Reply reply;
    reply.error = error;
    reply.reason = std::move(reason);
    return reply;
}

inline Reply OutputReply(std::vector<uint8_t> output) {
    Reply reply;
    reply.output = std::move(output);
    return reply;
}

template <class Handler>
struct Route {
    uint32_t code;
    std::string_view name;  // the request code's name without its device prefix, for the log
    uint32_t inputLength;   // exact, or kVariableLength when the handler checks it
    uint32_t outputLength;  // least output capacity, or kVariableLength
    Handler handle;
};

// The route's answer. A wrong input length is ERROR_INVALID_PARAMETER, too little room for
// the output ERROR_INSUFFICIENT_BUFFER.
template <class Handler, class... Arguments>
Reply Answer(const Route<Handler> &route, Request &request, Arguments &&...arguments) {
    auto room = [&] { return "room for " + std::to_string(request.outputLength) + " output bytes"; };
    if (route.inputLength != kVariableLength && request.input.size() != route.inputLength)
        return Failure(wire::kErrorInvalidParameter, "input is " + std::to_string(request.input.size()) +
                                                         " bytes, the request takes " +
                                                         std::to_string(route.inputLength));
    if (route.outputLength != kVariableLength && request.outputLength < route.outputLength)
        return Failure(wire::kErrorInsufficientBuffer,
                       room() + ", the reply needs " + std::to_string(route.outputLength));
    Reply reply = std::invoke(route.handle, std::forward<Arguments>(arguments)..., request);
    if (reply.output.size() > request.outputLength)
        return Failure(wire::kErrorInsufficientBuffer,
                       room() + ", the reply is " + std::to_string(reply.output.size()));
    return reply;
}

// The answer to a request whose input was too long to hold, as a driver that cannot
// allocate the buffer for it answers.
inline Reply InputNotHeld(const Request &request) {
    return Failure(wire::kErrorNotEnoughMemory, "input is " + std::to_string(request.droppedInputLength) +
                                                    " bytes, the driver holds at most " +
                                                    std::to_string(kMaxHeldInput) + " for a request");
}

// Answers a request by its route; an unknown code is ERROR_INVALID_FUNCTION, an input that was
// too long to hold ERROR_NOT_ENOUGH_MEMORY. Every refusal goes to `log`.
template <class Handler, class... Arguments>
Reply Dispatch(std::span<const Route<Handler>> routes, const GuestErrorLog &log, Request &request,
               Arguments &&...arguments) {
    auto route = std::ranges::find(routes, request.code, &Route<Handler>::code);
    Reply reply = request.droppedInputLength ? InputNotHeld(request)
                  : route == routes.end()    ? Failure(wire::kErrorInvalidFunction, "no such request on this device")
                                             : Answer(*route, request, std::forward<Arguments>(arguments)...);
    if (reply.error != wire::kErrorSuccess)
        log.Refused(request.code, route == routes.end() ? std::string_view() : route->name, reply);
    return reply;
}

// The leading record of the input; the route has checked that it is there.
template <class Record>
Record InputRecord(const Request &request) {
    Record record{};
    std::memcpy(&record, request.input.data(), std::min(sizeof record, request.input.size()));
    return record;
}

template <class Record>
Reply RecordReply(const Record &record) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(&record);
    return OutputReply({bytes, bytes + sizeof record});
}

// Asks the host to map `length` bytes of `fd` at `offset` and to put the address
// into the output at `patchOffset`.
inline void AddMapping(Reply &reply, int fd, uint32_t patchOffset, uint32_t patchWidth, uint64_t offset,
                       uint64_t length) {
    reply.maps.push_back({static_cast<uint32_t>(reply.fds.size()), patchOffset, patchWidth, 0, offset, length});
    reply.fds.push_back(fd);
}

}  // namespace korvo::emulator
