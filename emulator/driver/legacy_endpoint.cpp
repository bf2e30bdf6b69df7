/*
 * Serves the legacy memory device's requests. Serve routes each request code to one handler after
 * its lengths are checked, and Dispatch logs every refusal a handler returns. GetBlock and
 * GetBlockCount answer from blocks_, pointers taken from the machine's memory blocks at
 * construction, so a block's index is its place in that list. ReleaseBlock checks an address
 * against those blocks only and Translate against all of the machine's bus buffers. The two PCI
 * handlers reach the machine's PCI space one register at a time.
 */
#include "driver/legacy_endpoint.h"

#include <korvo_wire/requests.h>

#include <array>

namespace korvo::emulator {

using namespace wire;

namespace {

using L = LegacyEndpoint;

// The reason both PCI handlers give when a record's count is anything but 1.
constexpr const char *kOneRegisterAtATime = "PCI configuration goes one register at a time";

PciAddress AddressOf(const LegacyPciConfigRecord &record) { return {record.bus, record.device, record.function}; }

}  // namespace

LegacyEndpoint::LegacyEndpoint(Machine &machine)
    : machine_(machine), log_(machine.Settings().logGuestErrors, kLegacyMemoryEndpoint) {
    for (const BusBuffer &block : machine.MemoryBlocks()) blocks_.push_back(&block);
}

void LegacyEndpoint::Serve(int socket, const Peer &peer) {
    // Answer checks these lengths before a handler runs: GET_BLOCK_COUNT takes no input and needs
    // 32 bytes of room, RELEASE_BLOCK returns no output, and GET_BLOCK's two input forms are told
    // apart in its own handler.
    static constexpr std::array<Route<Handler>, 6> kRoutes{{
        {IOCTL_MEMDEV_GET_BLOCK_COUNT, "GET_BLOCK_COUNT", 0, 32, &L::GetBlockCount},
        {IOCTL_MEMDEV_GET_BLOCK, "GET_BLOCK", kVariableLength, kVariableLength, &L::GetBlock},
        {IOCTL_MEMDEV_RELEASE_BLOCK, "RELEASE_BLOCK", sizeof(TranslateRecord), 0, &L::ReleaseBlock},
        {IOCTL_MEMDEV_TRANSLATE, "TRANSLATE", sizeof(TranslateRecord), sizeof(TranslateRecord), &L::Translate},
        {IOCTL_MEMDEV_READ_PCI_CONFIG, "READ_PCI_CONFIG", sizeof(LegacyPciConfigRecord), sizeof(LegacyPciConfigRecord),
         &L::ReadPciConfig},
        {IOCTL_MEMDEV_WRITE_PCI_CONFIG, "WRITE_PCI_CONFIG", sizeof(LegacyPciConfigRecord),
         sizeof(LegacyPciConfigRecord), &L::WritePciConfig},
    }};
    ServeRequests(socket, [&](Request &request) {
        return Dispatch(std::span<const Route<Handler>>(kRoutes), log_, request, this, peer);
    });
}

Reply LegacyEndpoint::GetBlockCount(const Peer &, Request &) {
    // Eight words make the 32 bytes the route demands; only the first holds the count, and the
    // rest stay zero.
    std::array<uint32_t, 8> words{static_cast<uint32_t>(blocks_.size())};
    return RecordReply(words);
}

// The 32-byte form names the block by index; the 12-byte form asks for the first.
Reply LegacyEndpoint::GetBlock(const Peer &, Request &request) {
    uint32_t index = 0;
    if (request.input.size() == sizeof(MemoryBlockRecord))
        index = InputRecord<MemoryBlockRecord>(request).block.index;
    else if (request.input.size() != kShortCommonBufferRecordSize)
        return Failure(kErrorInvalidParameter, "a block request is 12 or 32 bytes");
    if (index >= blocks_.size()) return Failure(kErrorInvalidParameter, "no memory block " + std::to_string(index));

    const BusBuffer &block = *blocks_[index];
    MemoryBlockRecord record{{0, block.Length(), block.physical, index}, {}};
    Reply reply = RecordReply(record);
    // The reply takes the input's size, so the 12-byte form gets back only the record's first 12
    // bytes.
    reply.output.resize(request.input.size());
    // The host maps the whole block from offset 0 of its memory object and writes the 4-byte
    // mapped address into the output's userAddress field.
    AddMapping(reply, block.memory.Fd(), offsetof(CommonBufferRecord, userAddress), 4, 0, block.Length());
    return reply;
}

Reply LegacyEndpoint::ReleaseBlock(const Peer &peer, Request &request) {
    // The host unmaps the block itself; the address must be one of its block views.
    auto record = InputRecord<TranslateRecord>(request);
    // A length of 1 asks only that the address lie inside a block mapping of this process.
    if (!TranslateHostAddress(peer.pid, record.userAddress, 1, blocks_))
        return Failure(kErrorInvalidParameter, "the address is in no block this process mapped");
    return {};
}

Reply LegacyEndpoint::Translate(const Peer &peer, Request &request) {
    auto record = InputRecord<TranslateRecord>(request);
    // Only a range that lies in a driver buffer of this process translates; the bus address found
    // replaces the record's physicalAddress, and the record is echoed back.
    std::optional<uint32_t> physical =
        TranslateHostAddress(peer.pid, record.userAddress, record.length, machine_.BusBuffers());
    if (!physical) return Failure(kErrorInvalidParameter, "the range is in no driver buffer this process mapped");
    record.physicalAddress = *physical;
    return RecordReply(record);
}

Reply LegacyEndpoint::ReadPciConfig(const Peer &, Request &request) {
    auto record = InputRecord<LegacyPciConfigRecord>(request);
    std::optional<uint32_t> value = machine_.Pci().Read(AddressOf(record), record.reg);
    if (record.count != 1) return Failure(kErrorInvalidParameter, kOneRegisterAtATime);
    if (!value) return Failure(kErrorInvalidParameter, std::string(PciSpace::kRefusal));
    record.data[0] = *value;
    return RecordReply(record);
}

Reply LegacyEndpoint::WritePciConfig(const Peer &, Request &request) {
    auto record = InputRecord<LegacyPciConfigRecord>(request);
    if (record.count != 1) return Failure(kErrorInvalidParameter, kOneRegisterAtATime);
    // On success the record goes back unchanged as the write's acknowledgement.
    if (!machine_.Pci().Write(AddressOf(record), record.reg, record.data[0]))
        return Failure(kErrorInvalidParameter, std::string(PciSpace::kRefusal));
    return RecordReply(record);
}

}  // namespace korvo::emulator
