// The `control` endpoint: one command per connection (see control_protocol.h).
#pragma once

#include "board/machine.h"
#include "driver/endpoint.h"

namespace korvo::emulator {

class ControlEndpoint final : public Endpoint {
public:
    explicit ControlEndpoint(Machine &machine) : machine_(machine) {}
    void Serve(int socket, const Peer &peer) override;

private:
    Machine &machine_;
};

}  // namespace korvo::emulator
