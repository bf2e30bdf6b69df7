// Tables that route a device request to its handler after checking the lengths
// that the request's record fixes, and helpers to build replies.
#pragma once

#include "driver/request_framing.h"

#include <korvo_wire/endpoint.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>

namespace korvo::emulator {

inline constexpr uint32_t kVariableLength = UINT32_MAX;

inline Reply Failure(uint32_t error) {
    Reply reply;
    reply.error = error;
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
    uint32_t inputLength;   // exact, or kVariableLength when the handler checks it
    uint32_t outputLength;  // least output capacity, or kVariableLength
    Handler handle;
};

// Unknown codes answer ERROR_INVALID_FUNCTION, a wrong input length
// ERROR_INVALID_PARAMETER, too little room for the output ERROR_INSUFFICIENT_BUFFER.
template <class Handler, class... Arguments>
Reply Dispatch(std::span<const Route<Handler>> routes, Request &request, Arguments &&...arguments) {
    auto route = std::ranges::find(routes, request.code, &Route<Handler>::code);
    if (route == routes.end()) return Failure(wire::kErrorInvalidFunction);
    if (route->inputLength != kVariableLength && request.input.size() != route->inputLength)
        return Failure(wire::kErrorInvalidParameter);
    if (route->outputLength != kVariableLength && request.outputLength < route->outputLength)
        return Failure(wire::kErrorInsufficientBuffer);
    Reply reply = std::invoke(route->handle, std::forward<Arguments>(arguments)..., request);
    if (reply.output.size() > request.outputLength) return Failure(wire::kErrorInsufficientBuffer);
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
