// The board device `dm642-<n>`: the driver requests of either driver generation.
#pragma once

#include "board/machine.h"
#include "driver/endpoint.h"
#include "driver/request_routes.h"

#include <string>
#include <vector>

namespace korvo::emulator {

// The socket name of board `number`'s device.
std::string BoardEndpointName(unsigned number);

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

    static std::vector<Route<Handler>> RoutesFor(const Options &options);

    Machine &machine_;
    Board &board_;
    std::vector<Route<Handler>> routes_;
    GuestErrorLog log_;
};

}  // namespace korvo::emulator
