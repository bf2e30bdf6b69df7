// The board device `dm642-<n>`: the driver requests of either driver generation; or, played as
// a kernel-streaming capture filter, `ks-<n>@<instance>`: the same requests as properties.
#pragma once

#include "board/machine.h"
#include "driver/endpoint.h"
#include "driver/request_routes.h"

#include <string>
#include <vector>

namespace korvo::emulator {

// The socket name of board `number`'s device (its filter, with `kernelStreaming`).
std::string BoardEndpointName(unsigned number, bool kernelStreaming);

class BoardEndpoint final : public Endpoint {
public:
    BoardEndpoint(Machine &machine, Board &board);
    void Serve(int socket, const Peer &peer) override;

    struct Session;

private:
    using Handler = Reply (BoardEndpoint::*)(Session &, Request &);

    // Both generations.
    Reply UnmapWindows(Session &, Request &);
    // 64-bit driver.
    Reply QueryVersion(Session &, Request &);
    Reply SetEvent64(Session &, Request &);
    Reply MapWindows64(Session &, Request &);
    Reply ReadPciConfig(Session &, Request &);
    Reply WritePciConfig(Session &, Request &);
    Reply GetValue(Session &, Request &);
    Reply SetValue(Session &, Request &);
    Reply LockPages(Session &, Request &);
    Reply UnlockPages(Session &, Request &);
    // Kernel-streaming filter.
    Reply KsSetEvent64(Session &, Request &);
    Reply KsSetEvent(Session &, Request &);
    Reply KsProbe(Session &, Request &);
    Reply KsGetValue(Session &, Request &);
    Reply KsSetValue(Session &, Request &);
    // 32-bit driver.
    Reply ReadRegister(Session &, Request &);
    Reply WriteRegister(Session &, Request &);
    Reply ReadMemory(Session &, Request &);
    Reply WriteMemory(Session &, Request &);
    Reply SetEvent(Session &, Request &);
    Reply GetBuffer(Session &, Request &);
    Reply GetBufferEntry(Session &, Request &);
    Reply GetBufferCount(Session &, Request &);
    Reply MapWindows(Session &, Request &);

    Reply Event(Session &session, Request &request, int64_t handle, int64_t enable);
    Reply BufferRecord(uint32_t index, size_t recordSize);

    // A property request: the property's data buffer answered by the route of its id.
    Reply Property(Session &, Request &);
    // The event the property names, taken from the caller's descriptors as a driver
    // references the caller's handle; false when there is no such descriptor.
    static bool TakeCallersEvent(Session &, Request &, int64_t handle);

    static std::vector<Route<Handler>> RoutesFor(const Options &options);
    static std::vector<Route<Handler>> DeviceRoutesFor(const Options &options);

    Machine &machine_;
    Board &board_;
    std::vector<Route<Handler>> routes_;  // the device's requests, or the filter's properties
    bool kernelStreaming_;
    GuestErrorLog log_;
};

}  // namespace korvo::emulator
