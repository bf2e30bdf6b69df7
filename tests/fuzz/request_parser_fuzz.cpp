// Fuzz entry point for the emulator's request parser. The bytes are what a host sent on a device
// connection: they are read as request frames, one after another, as a connection's thread
// reads them (no descriptors come with them), and each request is routed through a device's
// length checks to a handler that answers with its input. Whatever the bytes, the parser must
// end cleanly at the first frame it cannot take, never hold more input than a request may, and
// never answer with more output than the request has room for.
//
// The seeds (corpus/request_parser/) are frames as the library sends them: a version query, a
// window mapping with no input, a memory write, two requests back to back, and a frame whose
// input is cut short.
#include "driver/guest_error_log.h"
#include "driver/request_framing.h"
#include "driver/request_routes.h"

#include <korvo_base/unique_fd.h>
#include <korvo_wire/endpoint.h>
#include <korvo_wire/requests.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace {

using namespace korvo::emulator;
namespace wire = korvo::wire;

using Handler = Reply (*)(Request &);

Reply Echo(Request &request) { return OutputReply(request.input); }

// One route of each kind of length check: fixed input and output, no input, variable both.
constexpr Route<Handler> kRoutes[] = {
    {wire::IOCTL_DM642_QUERY_VERSION, "QUERY_VERSION", sizeof(wire::QueryVersionRecord),
     sizeof(wire::QueryVersionRecord), &Echo},
    {wire::IOCTL_DM642_MAP_WINDOWS64, "MAP_WINDOWS64", 0, sizeof(wire::WindowMapping64), &Echo},
    {wire::IOCTL_DM642_WRITE_MEMORY, "WRITE_MEMORY", kVariableLength, kVariableLength, &Echo},
};

[[noreturn]] void Broken() { __builtin_trap(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::span<const uint8_t> left(data, size);
    const ByteSource source = [&left](void *into, size_t length, std::vector<korvo::base::UniqueFd> &) {
        if (length > left.size()) return false;
        std::memcpy(into, left.data(), length);
        left = left.subspan(length);
        return true;
    };
    const GuestErrorLog quiet(false, "fuzz");
    while (std::optional<Request> request = ReadRequest(source)) {
        if (request->input.size() > kMaxHeldInput) Broken();
        if (request->droppedInputLength && !request->input.empty()) Broken();
        Reply reply = Dispatch(std::span<const Route<Handler>>(kRoutes), quiet, *request);
        if (reply.output.size() > request->outputLength) Broken();
        if (request->droppedInputLength && reply.error != wire::kErrorNotEnoughMemory) Broken();
    }
    return 0;
}
