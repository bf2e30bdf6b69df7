/*
 * Answers one board's driver requests from host connections. Serve builds a Session for each
 * connection, which gives it an id and, when the connection ends, drops the events and page locks
 * filed under that id. Requests are dispatched through a route table built once from the machine's
 * settings: either the device requests of the 64-bit or 32-bit driver generation, or, for a
 * kernel-streaming filter, the filter's properties followed by those device requests. In filter
 * mode the socket takes only KS_PROPERTY, which Property unwraps and passes to the same table by
 * property id. Handlers read their record from the input, act on the Board or Machine, and answer
 * with a record, a buffer, descriptor mappings or a failure with a reason.
 */
#include "driver/board_endpoint.h"

#include "base/hex.h"

#include <korvo_wire/dsp_space.h>
#include <korvo_wire/kernel_streaming.h>
#include <korvo_wire/requests.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <optional>
#include <string>

namespace korvo::emulator {

using namespace wire;

// One host connection: what it registered goes when it goes, as a driver cleans
// up when its device handle is closed.
struct BoardEndpoint::Session {
    Session(Board &board, PageLocks &locks, const Peer &peer) : board(board), locks(locks), peer(peer) {}
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    // The session lives on Serve's stack, so this runs when ServeRequests returns. It releases
    // every event and page lock registered under this id, so a host that drops its connection
    // mid-program leaves none of them behind.
    ~Session() {
        board.Events().UnregisterAll(id);
        locks.UnlockAll(id);
    }

    Board &board;
    PageLocks &locks;
    Peer peer;
    // Taken when the session is constructed. The first session in the process gets 1 and each
    // later one the next number, so ids stay distinct across every board endpoint.
    uint64_t id = NextId();

private:
    // The counter is a function-local static shared by all sessions, and atomic because each
    // connection is served on its own thread.
    static uint64_t NextId() {
        static std::atomic<uint64_t> next{1};
        return next++;
    }
};

namespace {

// QueryVersion accepts only this version, and KsProbe answers with it.
constexpr uint32_t kDriverVersion = 2;

Reply Success() { return {}; }

// The value name: UTF-16, terminated inside its field.
std::optional<std::u16string> ValueName(const Request &request) {
    // Copies the fixed name field from the start of the input into char16_t storage, which avoids
    // reading UTF-16 units from a possibly unaligned byte buffer. Callers must first check that
    // the input holds kValueRecordHeader bytes.
    std::u16string name(kValueNameCharacters, u'\0');
    std::memcpy(name.data(), request.input.data(), kValueNameCharacters * sizeof(char16_t));
    size_t end = name.find(u'\0');
    // A field filled to its last character with no terminator is refused rather than read as a
    // full-length name.
    if (end == std::u16string::npos) return std::nullopt;
    name.resize(end);
    return name;
}

// The filter's value name: UTF-16, terminated inside its field.
std::optional<std::u16string> KsValueName(const KsValueRecord &record) {
    // Takes the whole fixed field, nulls included, then cuts it at the first terminator just as
    // ValueName does.
    std::u16string name(record.name, kKsValueNameCharacters);
    size_t end = name.find(u'\0');
    if (end == std::u16string::npos) return std::nullopt;
    name.resize(end);
    return name;
}

uint32_t ValueType(const Request &request) {
    uint32_t type;
    // The type word follows directly after the name field, inside the kValueRecordHeader bytes
    // that SetValue has already checked for.
    std::memcpy(&type, request.input.data() + kValueNameCharacters * sizeof(char16_t), sizeof type);
    return type;
}

PciAddress AddressOf(const PciConfigRecord &record) { return {record.bus, record.device, record.function}; }

// What is wrong with the {address, length} of a memory request, checked against the
// request's own size and DSP memory; empty when nothing is.
std::string_view MemoryRequestFault(const Request &request, uint32_t overhead) {
    // overhead is the number of request bytes besides the data, so the input must be exactly
    // length plus overhead. For example, length 8 needs 8 + kWriteMemoryOverhead bytes in a write.
    if (request.input.size() < sizeof(MemoryRequestHeader)) return "memory request shorter than its header";
    auto header = InputRecord<MemoryRequestHeader>(request);
    // The sum is widened to 64 bits so that a huge length cannot wrap around and appear to match
    // the size.
    if (uint64_t{header.length} + overhead != request.input.size()) return "memory length does not fit the request";
    if (header.address % 4 != 0) return "DSP address not word-aligned";
    // Also widened: a 32-bit address of 0xFFFFFFFC plus length 8 would otherwise wrap to 4 and
    // pass this test.
    if (uint64_t{header.address} + header.length > kDspMemoryObjectSize) return "range past the end of DSP memory";
    return {};
}

constexpr const char *kShortValueRecord = "value record shorter than its header";
constexpr const char *kUnterminatedValueName = "value name not terminated inside its field";

std::string NoRegister(uint32_t address) { return "address " + Hex(address, 8) + " is no register of the window"; }

}  // namespace

// For number 3 the device name is kBoardEndpointPrefix followed by "3". The filter name is
// kKsEndpointPrefix, "3", the separator, then kKsBoardInstancePrefix followed by "#3".
std::string BoardEndpointName(unsigned number, bool kernelStreaming) {
    if (!kernelStreaming) return kBoardEndpointPrefix + std::to_string(number);
    std::string n = std::to_string(number);
    return kKsEndpointPrefix + n + kKsInstanceSeparator + kKsBoardInstancePrefix + "#" + n;
}

// The routes are built once here, and the log's lines carry the same name the socket is given.
BoardEndpoint::BoardEndpoint(Machine &machine, Board &board)
    : machine_(machine),
      board_(board),
      routes_(RoutesFor(machine.Settings())),
      kernelStreaming_(machine.Settings().kernelStreaming),
      log_(machine.Settings().logGuestErrors, BoardEndpointName(board.Number(), kernelStreaming_)) {}

std::vector<Route<BoardEndpoint::Handler>> BoardEndpoint::RoutesFor(const Options &options) {
    using B = BoardEndpoint;
    // Filter properties come first and the device routes are appended after them. Property uses
    // ranges::find, which returns the first match, so a property id equal to a device code reaches
    // the filter's handler.
    if (!options.kernelStreaming) return DeviceRoutesFor(options);
    // The filter's own properties; any other id is the device request of that code.
    std::vector<Route<Handler>> routes;
    // The 64-bit filter offers lock and probe properties but no value properties, and the 32-bit
    // filter the reverse. Only the 64-bit SET_EVENT property answers with no output.
    if (options.driver == DriverGeneration::k64)
        routes = {
            {kKsPropertySetEvent, "SET_EVENT property", sizeof(EventRecord64), 0, &B::KsSetEvent64},
            {kKsPropertyMapWindows, "MAP_WINDOWS property", sizeof(WindowMapping64), sizeof(WindowMapping64),
             &B::MapWindows64},
            {kKsPropertyUnmapWindows, "UNMAP_WINDOWS property", sizeof(WindowMapping64), 0, &B::UnmapWindows},
            {kKsPropertyLockPages, "LOCK_PAGES property", sizeof(PageLockRecord), sizeof(PageLockRecord),
             &B::LockPages},
            {kKsPropertyUnlockPages, "UNLOCK_PAGES property", sizeof(PageLockRecord), sizeof(PageLockRecord),
             &B::UnlockPages},
            {kKsPropertyProbe, "PROBE property", sizeof(uint32_t), sizeof(uint32_t), &B::KsProbe},
        };
    else
        routes = {
            {kKsPropertySetEvent, "SET_EVENT property", sizeof(EventRecord32), sizeof(EventRecord32), &B::KsSetEvent},
            {kKsPropertyMapWindows, "MAP_WINDOWS property", sizeof(WindowMapping32), sizeof(WindowMapping32),
             &B::MapWindows},
            {kKsPropertyUnmapWindows, "UNMAP_WINDOWS property", sizeof(WindowMapping32), 0, &B::UnmapWindows},
            {kKsPropertySetValue, "SET_VALUE property", sizeof(KsValueRecord), 0, &B::KsSetValue},
            {kKsPropertyGetValue, "GET_VALUE property", sizeof(KsValueRecord), sizeof(KsValueRecord), &B::KsGetValue},
        };
    std::vector<Route<Handler>> device = DeviceRoutesFor(options);
    routes.insert(routes.end(), device.begin(), device.end());
    return routes;
}

std::vector<Route<BoardEndpoint::Handler>> BoardEndpoint::DeviceRoutesFor(const Options &options) {
    using B = BoardEndpoint;
    // Value requests take kVariableLength because the data follows the name and type header.
    // GetValue and SetValue check the header length themselves.
    if (options.driver == DriverGeneration::k64)
        return {
            {IOCTL_DM642_QUERY_VERSION, "QUERY_VERSION", sizeof(QueryVersionRecord), sizeof(QueryVersionRecord),
             &B::QueryVersion},
            {IOCTL_DM642_SET_EVENT64, "SET_EVENT64", sizeof(EventRecord64), 0, &B::SetEvent64},
            {IOCTL_DM642_MAP_WINDOWS64, "MAP_WINDOWS64", 0, sizeof(WindowMapping64), &B::MapWindows64},
            {IOCTL_DM642_UNMAP_WINDOWS, "UNMAP_WINDOWS", sizeof(WindowMapping64), 0, &B::UnmapWindows},
            {IOCTL_DM642_READ_PCI_CONFIG, "READ_PCI_CONFIG", sizeof(PciConfigRecord), sizeof(PciConfigRecord),
             &B::ReadPciConfig},
            {IOCTL_DM642_WRITE_PCI_CONFIG, "WRITE_PCI_CONFIG", sizeof(PciConfigRecord), sizeof(PciConfigRecord),
             &B::WritePciConfig},
            {IOCTL_DM642_GET_VALUE, "GET_VALUE", kVariableLength, kVariableLength, &B::GetValue},
            {IOCTL_DM642_SET_VALUE, "SET_VALUE", kVariableLength, 0, &B::SetValue},
            {IOCTL_DM642_LOCK_PAGES, "LOCK_PAGES", sizeof(PageLockRecord), sizeof(PageLockRecord), &B::LockPages},
            {IOCTL_DM642_UNLOCK_PAGES, "UNLOCK_PAGES", sizeof(PageLockRecord), sizeof(PageLockRecord), &B::UnlockPages},
        };

    // UNMAP_WINDOWS is routed in both generations, each with its own generation's mapping record
    // size.
    std::vector<Route<Handler>> routes{
        {IOCTL_DM642_READ_REGISTER, "READ_REGISTER", sizeof(RegisterRequest), sizeof(RegisterRequest),
         &B::ReadRegister},
        {IOCTL_DM642_WRITE_REGISTER, "WRITE_REGISTER", sizeof(RegisterRequest), sizeof(RegisterRequest),
         &B::WriteRegister},
        {IOCTL_DM642_READ_MEMORY, "READ_MEMORY", kVariableLength, kVariableLength, &B::ReadMemory},
        {IOCTL_DM642_WRITE_MEMORY, "WRITE_MEMORY", kVariableLength, kVariableLength, &B::WriteMemory},
        {IOCTL_DM642_SET_EVENT, "SET_EVENT", sizeof(EventRecord32), sizeof(EventRecord32), &B::SetEvent},
        {IOCTL_DM642_GET_BUFFER, "GET_BUFFER", kShortCommonBufferRecordSize, kShortCommonBufferRecordSize,
         &B::GetBuffer},
        {IOCTL_DM642_GET_BUFFER_ENTRY, "GET_BUFFER_ENTRY", sizeof(CommonBufferRecord), sizeof(CommonBufferRecord),
         &B::GetBufferEntry},
        {IOCTL_DM642_UNMAP_WINDOWS, "UNMAP_WINDOWS", sizeof(WindowMapping32), 0, &B::UnmapWindows},
    };
    // Older driver builds lack these requests; without a route they answer
    // ERROR_INVALID_FUNCTION as such a driver does.
    if (!options.noBufferCount)
        routes.push_back({IOCTL_DM642_GET_BUFFER_COUNT, "GET_BUFFER_COUNT", 0, 32, &B::GetBufferCount});
    // Leaving out MAP_WINDOWS also leaves the 32-bit filter's MAP_WINDOWS property without a
    // device route to fall back on, though its own filter route remains.
    if (!options.noMap)
        routes.push_back({IOCTL_DM642_MAP_WINDOWS, "MAP_WINDOWS", 0, sizeof(WindowMapping32), &B::MapWindows});
    return routes;
}

void BoardEndpoint::Serve(int socket, const Peer &peer) {
    // session must outlive ServeRequests, since the Dispatch lambda refers to it for every
    // request.
    Session session(board_, machine_.Locks(), peer);
    // A filter takes property requests only.
    static const Route<Handler> kPropertyRoute[] = {
        {IOCTL_KS_PROPERTY, "KS_PROPERTY", kVariableLength, kVariableLength, &BoardEndpoint::Property}};
    // A filter socket sees only the property route, so the device routes are reachable only
    // through Property. The array is static because the span refers to it.
    std::span<const Route<Handler>> served =
        kernelStreaming_ ? std::span<const Route<Handler>>(kPropertyRoute) : std::span<const Route<Handler>>(routes_);
    ServeRequests(socket, [&](Request &request) { return Dispatch(served, log_, request, this, session); });
}

Reply BoardEndpoint::Property(Session &session, Request &request) {
    // The property header must be present before it is read; the data buffer of the inner request
    // follows it.
    if (request.input.size() < sizeof(KsProperty))
        return Failure(kErrorInvalidParameter, "property request shorter than its header");
    auto property = InputRecord<KsProperty>(request);
    // The set is compared byte for byte against the set of the configured driver generation.
    const uint8_t *set = machine_.Settings().driver == DriverGeneration::k64 ? kKsPropertySet64 : kKsPropertySet32;
    if (std::memcmp(property.set, set, sizeof property.set) != 0)
        return Failure(kErrorSetNotFound, "no such property set on this filter");
    // Every property here, including the SET ones, is accepted only with exactly the GET flag.
    if (property.flags != kKsPropertyTypeGet)
        return Failure(kErrorInvalidParameter, "property flags " + Hex(property.flags, 8) + " are not GET");
    auto route = std::ranges::find(routes_, property.id, &Route<Handler>::code);
    if (route == routes_.end()) return Failure(kErrorNotFound, "no property " + Hex(property.id, 8) + " in the set");
    // The data buffer is the request of that route, read and written in place.
    Request inner;
    inner.code = property.id;
    inner.outputLength = request.outputLength;
    // The inner request is the outer input with the KsProperty header removed. It keeps the outer
    // output length, and the descriptors are moved into it so the handler sees them as its own.
    inner.input.assign(request.input.begin() + sizeof property, request.input.end());
    inner.fds = std::move(request.fds);
    return Answer(*route, inner, this, session);
}

bool BoardEndpoint::TakeCallersEvent(Session &session, Request &request, int64_t handle) {
    // Any descriptors sent with the request are dropped first, so the only descriptor left is the
    // one taken from the caller.
    request.fds.clear();
    base::UniqueFd process(int(syscall(SYS_pidfd_open, session.peer.pid, 0)));
    // The handle must fit a non-negative int, since pidfd_getfd takes an int descriptor number.
    // Both UniqueFds close on every return path.
    if (process.get() < 0 || handle < 0 || handle > INT32_MAX) return false;
    // Duplicates the caller's descriptor whose number is handle into this process.
    base::UniqueFd event(int(syscall(SYS_pidfd_getfd, process.get(), int(handle), 0)));
    if (event.get() < 0) return false;
    request.fds.push_back(std::move(event));
    return true;
}

Reply BoardEndpoint::KsSetEvent64(Session &session, Request &request) {
    auto record = InputRecord<EventRecord64>(request);
    // Only enable 1 takes an event. Enable 0 and invalid values go straight to SetEvent64, which
    // unregisters on 0 and refuses anything else.
    if (record.enable == 1 && !TakeCallersEvent(session, request, record.eventHandle))
        return Failure(kErrorInvalidHandle, "the caller has no descriptor " + std::to_string(record.eventHandle));
    return SetEvent64(session, request);
}

Reply BoardEndpoint::KsSetEvent(Session &session, Request &request) {
    auto record = InputRecord<EventRecord32>(request);
    if (record.enable == 1 && !TakeCallersEvent(session, request, record.eventHandle))
        return Failure(kErrorInvalidHandle, "the caller has no descriptor " + std::to_string(record.eventHandle));
    return SetEvent(session, request);
}

Reply BoardEndpoint::KsProbe(Session &, Request &) { return RecordReply(kDriverVersion); }

Reply BoardEndpoint::KsGetValue(Session &, Request &request) {
    auto record = InputRecord<KsValueRecord>(request);
    std::optional<std::u16string> name = KsValueName(record);
    if (!name) return Failure(kErrorInvalidParameter, kUnterminatedValueName);
    std::optional<NamedValue> value = board_.Values().Get(*name);
    if (!value) return Failure(kErrorFileNotFound, "no value of that name on this board");
    // The value must fit the record's fixed data field. A longer one fails rather than being cut
    // short.
    if (value->data.size() > kKsValueDataBytes)
        return Failure(kErrorInsufficientBuffer, "the value is longer than the record's data field");
    // The name field is left as the caller sent it, and only the length, type and data are filled
    // in.
    record.dataLength = uint32_t(value->data.size());
    record.type = value->type;
    std::ranges::copy(value->data, record.data);
    return RecordReply(record);
}

Reply BoardEndpoint::KsSetValue(Session &, Request &request) {
    auto record = InputRecord<KsValueRecord>(request);
    std::optional<std::u16string> name = KsValueName(record);
    if (!name) return Failure(kErrorInvalidParameter, kUnterminatedValueName);
    // Checked before the data is copied, so the copy cannot read past the record's data field.
    if (record.dataLength > kKsValueDataBytes)
        return Failure(kErrorInvalidParameter, "data length past the record's data field");
    // The boot id can be read but never set from the host.
    if (*name == kBootIdValueName) return Failure(kErrorAccessDenied, "the boot id is the driver's own");
    board_.Values().Set(*name, {record.type, {record.data, record.data + record.dataLength}});
    return Success();
}

Reply BoardEndpoint::UnmapWindows(Session &, Request &) {
    // The host unmaps its own views; nothing is held here for them.
    return Success();
}

Reply BoardEndpoint::QueryVersion(Session &, Request &request) {
    auto record = InputRecord<QueryVersionRecord>(request);
    if (record.version != kDriverVersion)
        return Failure(kErrorInvalidParameter, "driver version " + std::to_string(record.version) +
                                                   " asked for, this is " + std::to_string(kDriverVersion));
    // On a match the caller's record is echoed unchanged.
    return RecordReply(record);
}

Reply BoardEndpoint::Event(Session &session, Request &request, int64_t handle, int64_t enable) {
    // Unregistering answers success whatever Unregister finds, so disabling an unregistered handle
    // is not an error.
    if (enable == 0) {
        board_.Events().Unregister(session.id, handle);
        return Success();
    }
    if (enable != 1)
        return Failure(kErrorInvalidParameter, "event enable " + std::to_string(enable) + " is neither 0 nor 1");
    // Exactly one descriptor: none, or two or more, are refused before Register is called.
    if (request.fds.size() != 1)
        return Failure(kErrorInvalidParameter,
                       "an event to enable comes with one descriptor, not " + std::to_string(request.fds.size()));
    // The log goes along as a copy: a signal under way may outlast this endpoint.
    auto complaint = [log = log_, pid = session.peer.pid, handle](const std::string &why) {
        log.Unsignalled(pid, handle, why);
    };
    // Register takes ownership of the descriptor and fails when it is not an eventfd.
    if (!board_.Events().Register(session.id, handle, std::move(request.fds.front()), complaint))
        return Failure(kErrorInvalidHandle, "the event descriptor is no eventfd");
    return Success();
}

Reply BoardEndpoint::SetEvent64(Session &session, Request &request) {
    auto record = InputRecord<EventRecord64>(request);
    return Event(session, request, record.eventHandle, record.enable);
}

Reply BoardEndpoint::SetEvent(Session &session, Request &request) {
    auto record = InputRecord<EventRecord32>(request);
    Reply reply = Event(session, request, record.eventHandle, record.enable);
    // The 32-bit request echoes its record on success, while the 64-bit route answers with no
    // output.
    if (reply.error == kErrorSuccess) reply = RecordReply(record);
    return reply;
}

Reply BoardEndpoint::MapWindows64(Session &, Request &) {
    // The 64-bit record reports the first common buffer's bus address and length alongside the
    // windows.
    const BusBuffer &common = board_.CommonBuffers().front();
    WindowMapping64 record{};
    record.commonBufferPhysical = common.physical;
    record.commonBufferLength = common.Length();
    Reply reply = RecordReply(record);
    // The three AddMapping calls hand over the register, DSP memory and common-buffer descriptors.
    // Each is tied to the offset of its field in the record, with a field width of 8 bytes here
    // and 4 in the 32-bit record.
    AddMapping(reply, board_.RegisterMemory().Fd(), offsetof(WindowMapping64, registerWindow), 8, 0,
               kRegisterWindowSize);
    AddMapping(reply, board_.DspMemory().Fd(), offsetof(WindowMapping64, memoryWindow), 8, 0, kMemoryWindowSize);
    AddMapping(reply, common.memory.Fd(), offsetof(WindowMapping64, commonBufferUser), 8, 0, common.Length());
    return reply;
}

Reply BoardEndpoint::MapWindows(Session &, Request &) {
    // The 32-bit record carries only the two windows. The common buffers come from GetBuffer and
    // GetBufferEntry instead.
    Reply reply = RecordReply(WindowMapping32{});
    AddMapping(reply, board_.RegisterMemory().Fd(), offsetof(WindowMapping32, registerWindow), 4, 0,
               kRegisterWindowSize);
    AddMapping(reply, board_.DspMemory().Fd(), offsetof(WindowMapping32, memoryWindow), 4, 0, kMemoryWindowSize);
    return reply;
}

Reply BoardEndpoint::ReadPciConfig(Session &, Request &request) {
    auto record = InputRecord<PciConfigRecord>(request);
    // A read or write PciSpace refuses fails with PciSpace's own refusal text.
    std::optional<uint32_t> value = machine_.Pci().Read(AddressOf(record), record.reg);
    if (!value) return Failure(kErrorInvalidParameter, std::string(PciSpace::kRefusal));
    record.value = *value;
    return RecordReply(record);
}

Reply BoardEndpoint::WritePciConfig(Session &, Request &request) {
    auto record = InputRecord<PciConfigRecord>(request);
    if (!machine_.Pci().Write(AddressOf(record), record.reg, record.value))
        return Failure(kErrorInvalidParameter, std::string(PciSpace::kRefusal));
    return RecordReply(record);
}

Reply BoardEndpoint::GetValue(Session &, Request &request) {
    if (request.input.size() < kValueRecordHeader) return Failure(kErrorInvalidParameter, kShortValueRecord);
    std::optional<std::u16string> name = ValueName(request);
    if (!name) return Failure(kErrorInvalidParameter, kUnterminatedValueName);
    std::optional<NamedValue> value = board_.Values().Get(*name);
    if (!value) return Failure(kErrorFileNotFound, "no value of that name on this board");

    // The reply is the header followed by the data. For a 6-byte value that is kValueRecordHeader
    // + 6 bytes, and the name field is copied back exactly as the caller sent it.
    std::vector<uint8_t> output(kValueRecordHeader + value->data.size());
    std::memcpy(output.data(), request.input.data(), kValueNameCharacters * sizeof(char16_t));
    std::memcpy(output.data() + kValueNameCharacters * sizeof(char16_t), &value->type, sizeof value->type);
    std::ranges::copy(value->data, output.begin() + kValueRecordHeader);
    return OutputReply(std::move(output));
}

Reply BoardEndpoint::SetValue(Session &, Request &request) {
    if (request.input.size() < kValueRecordHeader) return Failure(kErrorInvalidParameter, kShortValueRecord);
    std::optional<std::u16string> name = ValueName(request);
    if (!name) return Failure(kErrorInvalidParameter, kUnterminatedValueName);
    if (*name == kBootIdValueName) return Failure(kErrorAccessDenied, "the boot id is the driver's own");
    // The data is everything after the header, so an input of exactly the header length stores an
    // empty value.
    board_.Values().Set(*name, {ValueType(request), {request.input.begin() + kValueRecordHeader, request.input.end()}});
    return Success();
}

Reply BoardEndpoint::LockPages(Session &session, Request &request) {
    auto record = InputRecord<PageLockRecord>(request);
    // A zero-length lock is refused before anything is locked.
    if (record.length == 0) return Failure(kErrorInvalidParameter, "page-lock length is zero");
    machine_.Locks().Lock(session.id, session.peer.pid, record);
    return RecordReply(record);
}

Reply BoardEndpoint::UnlockPages(Session &session, Request &request) {
    auto record = InputRecord<PageLockRecord>(request);
    // Only locks held by this connection's id can be released, so one connection cannot unlock
    // another's pages.
    if (!machine_.Locks().Unlock(session.id, record.handle))
        return Failure(kErrorInvalidParameter, "no page lock " + std::to_string(record.handle) + " on this connection");
    return RecordReply(record);
}

Reply BoardEndpoint::ReadRegister(Session &, Request &request) {
    auto record = InputRecord<RegisterRequest>(request);
    // The address is checked before the board is touched, both for reads and for writes.
    if (!RegisterFile::Holds(record.address)) return Failure(kErrorInvalidParameter, NoRegister(record.address));
    record.value = board_.ReadRegister(record.address);
    return RecordReply(record);
}

Reply BoardEndpoint::WriteRegister(Session &, Request &request) {
    auto record = InputRecord<RegisterRequest>(request);
    if (!RegisterFile::Holds(record.address)) return Failure(kErrorInvalidParameter, NoRegister(record.address));
    board_.WriteRegister(record.address, record.value);
    return RecordReply(record);
}

Reply BoardEndpoint::ReadMemory(Session &, Request &request) {
    if (std::string_view fault = MemoryRequestFault(request, kReadMemoryOverhead); !fault.empty())
        return Failure(kErrorInvalidParameter, std::string(fault));
    auto header = InputRecord<MemoryRequestHeader>(request);
    // MemoryRequestFault already ensures word alignment and bounds; reads must in addition be a
    // whole number of words.
    if (header.length % 4 != 0) return Failure(kErrorInvalidParameter, "a read is whole words");
    // The reply is as long as the request: the header is echoed at the start, and the words read
    // fill the space after it.
    Reply reply = OutputReply(std::vector<uint8_t>(request.input.size()));
    std::memcpy(reply.output.data(), &header, sizeof header);
    if (!board_.DspMemory().ReadAt(header.address, reply.output.data() + sizeof header, header.length))
        return Failure(kErrorGenFailure, "DSP memory could not be read");
    return reply;
}

Reply BoardEndpoint::WriteMemory(Session &, Request &request) {
    if (std::string_view fault = MemoryRequestFault(request, kWriteMemoryOverhead); !fault.empty())
        return Failure(kErrorInvalidParameter, std::string(fault));
    auto header = InputRecord<MemoryRequestHeader>(request);
    // Unlike a read, a write is not required to be a whole number of words.
    if (!board_.DspMemory().WriteAt(header.address, request.input.data() + sizeof header, header.length))
        return Failure(kErrorGenFailure, "DSP memory could not be written");
    return Success();
}

Reply BoardEndpoint::BufferRecord(uint32_t index, size_t recordSize) {
    const BusBuffer &buffer = board_.CommonBuffers()[index];
    // The record carries the buffer's length, bus address and index, with the mapping tied to its
    // userAddress field.
    CommonBufferRecord record{0, buffer.Length(), buffer.physical, index};
    Reply reply = RecordReply(record);
    // Resized to recordSize: GET_BUFFER's short size, or the full record for GET_BUFFER_ENTRY.
    reply.output.resize(recordSize);
    AddMapping(reply, buffer.memory.Fd(), offsetof(CommonBufferRecord, userAddress), 4, 0, buffer.Length());
    return reply;
}

// GET_BUFFER always describes buffer 0.
Reply BoardEndpoint::GetBuffer(Session &, Request &) { return BufferRecord(0, kShortCommonBufferRecordSize); }

Reply BoardEndpoint::GetBufferEntry(Session &, Request &request) {
    auto record = InputRecord<CommonBufferRecord>(request);
    // The index is checked against the board's buffer count before BufferRecord indexes the list.
    if (record.index >= board_.CommonBuffers().size())
        return Failure(kErrorInvalidParameter, "no common buffer " + std::to_string(record.index));
    return BufferRecord(record.index, sizeof(CommonBufferRecord));
}

Reply BoardEndpoint::GetBufferCount(Session &, Request &) {
    // Eight words, 32 bytes to match the route's output size. The count is in the first word and
    // the aggregate initialisation zeroes the other seven.
    std::array<uint32_t, 8> words{static_cast<uint32_t>(board_.CommonBuffers().size())};
    return RecordReply(words);
}

}  // namespace korvo::emulator
