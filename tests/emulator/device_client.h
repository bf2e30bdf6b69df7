// A raw host-side client of a device endpoint: frames requests, passes
// descriptors, and maps what the reply's MapDirectives name, as the library does.
#pragma once

#include <korvo_wire/endpoint.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace korvo::test {

struct ClientReply {
    uint32_t error;
    std::vector<uint8_t> output;  // with mapped addresses patched in
    std::vector<int> fds;         // received with the reply; open while the client lives

    template <class Record>
    Record As() const {
        Record record{};
        std::memcpy(&record, output.data(), std::min(sizeof record, output.size()));
        return record;
    }
};

class DeviceClient {
public:
    // Throws std::runtime_error when the endpoint does not accept.
    explicit DeviceClient(const std::string &path);
    DeviceClient(const DeviceClient &) = delete;
    DeviceClient &operator=(const DeviceClient &) = delete;
    ~DeviceClient();

    // Throws std::runtime_error when the connection ends instead of a reply.
    ClientReply Call(uint32_t code, std::span<const uint8_t> input, uint32_t outputLength,
                     std::span<const int> fds = {});

    template <class Record>
    requires std::is_trivially_copyable_v<Record> ClientReply Call(uint32_t code, const Record &input,
                                                                   uint32_t outputLength,
                                                                   std::span<const int> fds = {}) {
        return Call(code, {reinterpret_cast<const uint8_t *>(&input), sizeof input}, outputLength, fds);
    }

    // For malformed frames: raw bytes, and whether the emulator closed the connection.
    void SendRaw(std::span<const uint8_t> bytes);
    bool ClosedByPeer();

private:
    int socket_ = -1;
    std::vector<std::pair<void *, size_t>> mappings_;
    std::vector<int> fds_;
};

}  // namespace korvo::test
