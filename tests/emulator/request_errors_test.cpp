// Requests a driver refuses, and frames that end a connection: the emulator
// answers or hangs up, and keeps serving everyone else.
#include "device_client.h"
#include "emulator_process.h"

#include <korvo_wire/endpoint.h>
#include <korvo_wire/requests.h>

#include <signal.h>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using namespace wire;

// One request to send and the error it must draw; the request's input is that many zero bytes and
// its output room is `outputLength`.
struct Refused {
    uint32_t code;
    uint32_t inputLength;
    uint32_t outputLength;
    uint32_t error;
};

// Sends every case in order on one connection, so each refusal must leave the connection able to
// serve the next case.
void ExpectRefusals(const std::string &endpoint, std::span<const Refused> cases) {
    DeviceClient client(endpoint);
    for (const Refused &refused : cases) {
        // Zero-filled input makes every field in the record read as zero, which is why the cases
        // note "version 0", "length 0" and "address 0".
        std::vector<uint8_t> input(refused.inputLength);
        ClientReply reply = client.Call(refused.code, input, refused.outputLength);
        // The code is printed in hex, then the stream is switched back to decimal for the two
        // lengths.
        EXPECT_EQ(reply.error, refused.error) << std::hex << "code 0x" << refused.code << std::dec << " in "
                                              << refused.inputLength << " out " << refused.outputLength;
        // Checked for every case, including the one that succeeds: no case gets any output bytes
        // back.
        EXPECT_TRUE(reply.output.empty());
    }
}

TEST(RequestErrors, WrongLengthsAndUnknownCodesOnThe64BitDriver) {
    RunningEmulator emulator({"--boards", "alder:1"});
    // Some pairs differ in a length. With 63 bytes of input, and with 64 bytes asking for version
    // 0, QUERY_VERSION is a bad parameter. MAP_WINDOWS64 with 127 bytes of output has too small a
    // buffer; with 128 bytes but 4 bytes of input it is a bad parameter.
    const Refused cases[] = {
        {0x00222999, 0, 0, kErrorInvalidFunction},
        {IOCTL_DM642_READ_REGISTER, 8, 8, kErrorInvalidFunction},  // 32-bit driver only
        {IOCTL_DM642_MAP_WINDOWS, 0, 32, kErrorInvalidFunction},
        {IOCTL_DM642_QUERY_VERSION, 63, 64, kErrorInvalidParameter},
        {IOCTL_DM642_QUERY_VERSION, 64, 64, kErrorInvalidParameter},  // version 0
        {IOCTL_DM642_MAP_WINDOWS64, 0, 127, kErrorInsufficientBuffer},
        {IOCTL_DM642_MAP_WINDOWS64, 4, 128, kErrorInvalidParameter},
        {IOCTL_DM642_READ_PCI_CONFIG, 32, 16, kErrorInsufficientBuffer},
        {IOCTL_DM642_LOCK_PAGES, 64, 64, kErrorInvalidParameter},  // length 0
        {IOCTL_DM642_LOCK_PAGES, 60, 64, kErrorInvalidParameter},
        {IOCTL_DM642_UNMAP_WINDOWS, 32, 0, kErrorInvalidParameter},
        {IOCTL_DM642_GET_VALUE, 100, 600, kErrorInvalidParameter},
        {IOCTL_DM642_SET_EVENT64, 64, 0, kErrorSuccess},  // disabling nothing is fine
    };
    ExpectRefusals(emulator.EndpointPath("dm642-0"), cases);
}

TEST(RequestErrors, WrongLengthsAndUnknownCodesOnThe32BitDriver) {
    // With `--driver 32`, QUERY_VERSION and MAP_WINDOWS64 become unknown codes and the register
    // requests are known, the reverse of the 64-bit case.
    RunningEmulator emulator({"--boards", "alder:1", "--driver", "32"});
    const Refused cases[] = {
        {IOCTL_DM642_QUERY_VERSION, 64, 64, kErrorInvalidFunction},
        {IOCTL_DM642_MAP_WINDOWS64, 0, 128, kErrorInvalidFunction},
        {IOCTL_DM642_READ_REGISTER, 8, 8, kErrorInvalidParameter},  // address 0 is no register
        {IOCTL_DM642_READ_REGISTER, 4, 8, kErrorInvalidParameter},
        {IOCTL_DM642_WRITE_REGISTER, 8, 4, kErrorInsufficientBuffer},
        {IOCTL_DM642_READ_MEMORY, 4, 4, kErrorInvalidParameter},
        {IOCTL_DM642_GET_BUFFER_COUNT, 0, 31, kErrorInsufficientBuffer},
        {IOCTL_DM642_GET_BUFFER, 12, 8, kErrorInsufficientBuffer},
        {IOCTL_DM642_UNMAP_WINDOWS, 128, 0, kErrorInvalidParameter},
    };
    ExpectRefusals(emulator.EndpointPath("dm642-0"), cases);
}

TEST(RequestErrors, WrongLengthsAndUnknownCodesOnTheLegacyMemoryDevice) {
    // The same single board also has the legacy memory device at `korvoDevice0`, which knows no
    // DM642 codes.
    RunningEmulator emulator({"--boards", "alder:1"});
    const Refused cases[] = {
        {IOCTL_DM642_QUERY_VERSION, 64, 64, kErrorInvalidFunction},
        {IOCTL_MEMDEV_GET_BLOCK_COUNT, 0, 16, kErrorInsufficientBuffer},
        {IOCTL_MEMDEV_GET_BLOCK, 16, 16, kErrorInvalidParameter},
        {IOCTL_MEMDEV_GET_BLOCK, 32, 12, kErrorInsufficientBuffer},
        {IOCTL_MEMDEV_TRANSLATE, 12, 12, kErrorInvalidParameter},  // address 0 lies in no block
        {IOCTL_MEMDEV_READ_PCI_CONFIG, 32, 32, kErrorInvalidParameter},
        {IOCTL_MEMDEV_READ_PCI_CONFIG, 4128, 4128, kErrorInvalidParameter},  // count 0
    };
    ExpectRefusals(emulator.EndpointPath("korvoDevice0"), cases);
}

// Runs the emulator once without options and once with `--log guest-errors`, sends the same four
// requests each time, and compares standard error exactly. The successful version query writes
// nothing, so only the three refusals may appear, in the order they were made.
TEST(RequestErrors, RefusalsAreReportedOnStandardErrorOnlyWhenAskedFor) {
    const struct {
        std::vector<std::string> options;
        std::string said;
    } cases[] = {
        {{}, ""},
        {{"--log", "guest-errors"},
         "korvo-emulator: dm642-0 refused LOCK_PAGES (0x00222424): error 87, page-lock length is zero\n"
         "korvo-emulator: dm642-0 refused request 0x00222999: error 1, no such request on this device\n"
         "korvo-emulator: korvoDevice0 refused TRANSLATE (0x00222000): error 87, the range is in no driver buffer "
         "this process mapped\n"},
    };
    for (const auto &logging : cases) {
        std::vector<std::string> arguments{"--boards", "alder:1"};
        arguments.insert(arguments.end(), logging.options.begin(), logging.options.end());
        RunningEmulator emulator(arguments, EmulatorErrors::kCaptured);
        {
            // The clients live in an inner block so their connections are closed before the
            // emulator is stopped.
            DeviceClient board(emulator.EndpointPath("dm642-0"));
            // A zeroed record asks to lock zero bytes, which gives error 87 and the "page-lock
            // length is zero" line.
            PageLockRecord noLength{};
            EXPECT_EQ(board.Call(IOCTL_DM642_LOCK_PAGES, noLength, sizeof noLength).error, kErrorInvalidParameter);
            EXPECT_EQ(board.Call(0x00222999, std::vector<uint8_t>{}, 0).error, kErrorInvalidFunction);
            QueryVersionRecord version{2, {}};
            EXPECT_EQ(board.Call(IOCTL_DM642_QUERY_VERSION, version, sizeof version).error, kErrorSuccess);
            DeviceClient legacy(emulator.EndpointPath("korvoDevice0"));
            // A zeroed record names address 0, which lies in no buffer this client mapped.
            TranslateRecord nowhere{};
            EXPECT_EQ(legacy.Call(IOCTL_MEMDEV_TRANSLATE, nowhere, sizeof nowhere).error, kErrorInvalidParameter);
        }
        // Stopping first, and requiring exit status 0, ensures that all standard error output has
        // been written before it is read.
        ASSERT_EQ(emulator.Stop(SIGTERM), 0);
        EXPECT_EQ(emulator.CapturedErrors(), logging.said) << ::testing::PrintToString(logging.options);
    }
}

// Lays out a value record: the UTF-16 name at the start, the type in the header's last 4 bytes,
// then the data. The vector is zero-filled, so the bytes between the name and the type end the
// name. "FrameBufferSize", for example, fills 30 bytes and the zeros after it terminate it.
std::vector<uint8_t> ValueRecord(std::u16string_view name, uint32_t type, std::span<const uint8_t> data) {
    std::vector<uint8_t> record(kValueRecordHeader + data.size());
    std::memcpy(record.data(), name.data(), name.size() * sizeof(char16_t));
    std::memcpy(record.data() + kValueRecordHeader - 4, &type, sizeof type);
    std::copy(data.begin(), data.end(), record.begin() + kValueRecordHeader);
    return record;
}

TEST(RequestErrors, NamedValuesKeepWhatWasSet) {
    // Two boards, so a value set on `dm642-0` can be shown absent from `dm642-1`.
    RunningEmulator emulator({"--boards", "alder:1,alder:1"});
    DeviceClient setter(emulator.EndpointPath("dm642-0"));
    DeviceClient getter(emulator.EndpointPath("dm642-0"));
    DeviceClient otherBoard(emulator.EndpointPath("dm642-1"));
    const uint8_t data[] = {0x78, 0x56, 0x34, 0x12, 0xAA, 0xBB};
    // Six bytes are stored under a dword type; the read below must return all six, so the data is
    // kept as sent.
    std::vector<uint8_t> set = ValueRecord(u"FrameBufferSize", kValueTypeDword, data);
    ASSERT_EQ(setter.Call(IOCTL_DM642_SET_VALUE, set, 0).error, kErrorSuccess);

    // Eight zero data bytes give the output room; the output length passed is the whole record's
    // size.
    std::vector<uint8_t> get = ValueRecord(u"FrameBufferSize", 0, std::array<uint8_t, 8>{});
    ClientReply reply = getter.Call(IOCTL_DM642_GET_VALUE, get, static_cast<uint32_t>(get.size()));
    ASSERT_EQ(reply.error, kErrorSuccess);
    // The reply is shorter than the room given: header plus the 6 stored bytes.
    ASSERT_EQ(reply.output.size(), kValueRecordHeader + sizeof data);
    uint32_t type;
    std::memcpy(&type, reply.output.data() + kValueRecordHeader - 4, sizeof type);
    EXPECT_EQ(type, kValueTypeDword);
    EXPECT_TRUE(std::equal(std::begin(data), std::end(data), reply.output.begin() + kValueRecordHeader));

    // Room for only 4 data bytes is too little for the 6 stored, so the request is refused for the
    // buffer's size.
    EXPECT_EQ(getter.Call(IOCTL_DM642_GET_VALUE, get, kValueRecordHeader + 4).error, kErrorInsufficientBuffer);
    // Values are kept per board, so the other board has no such name.
    EXPECT_EQ(otherBoard.Call(IOCTL_DM642_GET_VALUE, get, static_cast<uint32_t>(get.size())).error, kErrorFileNotFound);
    // A header of 0x41 bytes holds no zero UTF-16 unit, so the name never ends.
    std::vector<uint8_t> unterminated(kValueRecordHeader, 0x41);
    EXPECT_EQ(setter.Call(IOCTL_DM642_SET_VALUE, unterminated, 0).error, kErrorInvalidParameter);
}

// Produces only a header; none of the input it claims follows it.
std::vector<uint8_t> Header(uint32_t code, uint32_t inputLength, uint32_t outputLength, uint32_t fdCount) {
    RequestHeader header{code, inputLength, outputLength, fdCount};
    std::vector<uint8_t> bytes(sizeof header);
    std::memcpy(bytes.data(), &header, sizeof header);
    return bytes;
}

// Each bad frame goes on a fresh connection that must be closed by the emulator. Then half-headers
// are sent to both endpoints and abandoned. Last, a new client must still be served, and the board
// must still be listed.
TEST(RequestErrors, MalformedFramesEndOnlyTheirConnection) {
    RunningEmulator emulator({"--boards", "alder:1"});
    const std::vector<uint8_t> frames[] = {
        Header(IOCTL_DM642_QUERY_VERSION, kMaxRequestLength + 1, 64, 0),
        Header(IOCTL_DM642_QUERY_VERSION, 64, kMaxRequestLength + 1, 0),
        Header(IOCTL_DM642_SET_EVENT64, 64, 0, 1),  // announces a descriptor it does not send
    };
    for (const std::vector<uint8_t> &frame : frames) {
        DeviceClient client(emulator.EndpointPath("dm642-0"));
        client.SendRaw(frame);
        EXPECT_TRUE(client.ClosedByPeer());
    }
    for (const char *endpoint : {"dm642-0", "korvoDevice0"}) {
        DeviceClient halfFrame(emulator.EndpointPath(endpoint));
        // Seven bytes are less than a header; the client closes at the end of the block with the
        // frame unfinished.
        halfFrame.SendRaw(std::vector<uint8_t>(7, 0xFF));
    }  // and gone

    DeviceClient client(emulator.EndpointPath("dm642-0"));
    QueryVersionRecord version{2, {}};
    EXPECT_EQ(client.Call(IOCTL_DM642_QUERY_VERSION, version, sizeof version).error, kErrorSuccess);
    // The control query still lists board 0, so the board survived the bad connections.
    EXPECT_EQ(emulator.Ctl({"boards"}).out, "0 alder 1\n");
}

}  // namespace
}  // namespace korvo::test
