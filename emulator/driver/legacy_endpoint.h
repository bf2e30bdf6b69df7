// The legacy memory device `korvoDevice0`: memory blocks with bus addresses,
// address translation and PCI configuration access.
#pragma once

#include "board/machine.h"
#include "driver/endpoint.h"
#include "driver/request_routes.h"

#include <vector>

namespace korvo::emulator {

class LegacyEndpoint final : public Endpoint {
public:
    explicit LegacyEndpoint(Machine &machine);
    void Serve(int socket, const Peer &peer) override;

private:
    using Handler = Reply (LegacyEndpoint::*)(const Peer &, Request &);

    Reply GetBlockCount(const Peer &, Request &);
    Reply GetBlock(const Peer &, Request &);
    Reply ReleaseBlock(const Peer &, Request &);
    Reply Translate(const Peer &, Request &);
    Reply ReadPciConfig(const Peer &, Request &);
    Reply WritePciConfig(const Peer &, Request &);

    Machine &machine_;
    std::vector<const BusBuffer *> blocks_;
    GuestErrorLog log_;
};

}  // namespace korvo::emulator
