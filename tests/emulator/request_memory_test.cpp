// What a request's claimed input costs the emulator: only the bytes that have arrived, and no
// more than a driver holds for one request; a longer input is answered with the driver's
// error for want of memory, and the connection goes on.
#include "device_client.h"
#include "emulator_process.h"

#include <korvo_base/unique_fd.h>
#include <korvo_wire/endpoint.h>
#include <korvo_wire/requests.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using namespace wire;

// The longest input the emulator holds for a request (its request framing's limit).
constexpr uint32_t kHeldInput = kRequestChunkSize + 4096;

// The peak of the emulator's resident memory, in KiB: a claim that was paid for shows even
// when it has been given back since.
uint64_t PeakResidentKiB(const RunningEmulator &emulator) {
    pid_t pid = 0;
    std::ifstream(emulator.RuntimeDir() + "/emulator.lock") >> pid;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6));
    ADD_FAILURE() << "no VmHWM for process " << pid;
    return 0;
}

// A client on a raw connection with a small send buffer: once what it sends has gone out, the
// emulator has read all of it but the last few KiB.
class Claimant {
public:
    explicit Claimant(const std::string &endpoint) {
        socket_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        int small = 4096;
        setsockopt(socket_.get(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, endpoint.c_str(), endpoint.size() + 1);
        if (connect(socket_.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot connect to " + endpoint);
    }

    // A version query and its answer: the connection is being served.
    bool Answered() {
        QueryVersionRecord version{2, {}};
        Send(Frame(IOCTL_DM642_QUERY_VERSION, sizeof version, sizeof version, sizeof version));
        std::vector<uint8_t> reply(sizeof(ReplyHeader) + sizeof version);
        for (size_t got = 0; got < reply.size();) {
            ssize_t received = recv(socket_.get(), reply.data() + got, reply.size() - got, 0);
            if (received <= 0) return false;
            got += static_cast<size_t>(received);
        }
        ReplyHeader header;
        std::memcpy(&header, reply.data(), sizeof header);
        return header.error == kErrorSuccess;
    }

    // Claims `claimed` bytes of input and sends the first `sent` of them.
    void Claim(uint32_t claimed, size_t sent) { Send(Frame(IOCTL_DM642_QUERY_VERSION, claimed, 64, sent)); }

private:
    static std::vector<uint8_t> Frame(uint32_t code, uint32_t inputLength, uint32_t outputLength, size_t sent) {
        RequestHeader header{code, inputLength, outputLength, 0};
        std::vector<uint8_t> frame(sizeof header + sent, 0);
        std::memcpy(frame.data(), &header, sizeof header);
        if (sent >= 4) frame[sizeof header] = 2;  // a version query's record asks for version 2
        return frame;
    }

    void Send(const std::vector<uint8_t> &frame) {
        for (size_t done = 0; done < frame.size();) {
            ssize_t put = send(socket_.get(), frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
            if (put <= 0) throw std::runtime_error("the emulator hung up");
            done += static_cast<size_t>(put);
        }
    }

    base::UniqueFd socket_;
};

TEST(RequestMemory, ClaimsCostOnlyTheBytesThatArrived) {
    constexpr int kClaimants = 60;
    constexpr size_t kSent = 16 << 10;
    constexpr uint64_t kBoundKiB = 48 << 10;
    for (uint32_t claimed : {kMaxRequestLength, kHeldInput}) {
        SCOPED_TRACE(claimed);
        RunningEmulator emulator({"--boards", "alder:1"});
        std::vector<std::unique_ptr<Claimant>> claimants;
        for (int i = 0; i < kClaimants; ++i) {
            claimants.push_back(std::make_unique<Claimant>(emulator.EndpointPath("dm642-0")));
            ASSERT_TRUE(claimants.back()->Answered()) << i;
        }
        // Measured from here, with every connection's thread already running: what the
        // claims themselves cost, even in a build whose threads are dear (sanitizers).
        uint64_t before = PeakResidentKiB(emulator);
        for (const auto &claimant : claimants) claimant->Claim(claimed, kSent);

        uint64_t grown = PeakResidentKiB(emulator) - before;
        EXPECT_LT(grown, kBoundKiB) << "claims of " << kClaimants * uint64_t{claimed} / 1024 << " KiB";
        DeviceClient client(emulator.EndpointPath("dm642-0"));
        QueryVersionRecord version{2, {}};
        EXPECT_EQ(client.Call(IOCTL_DM642_QUERY_VERSION, version, sizeof version).error, kErrorSuccess);
    }
}

TEST(RequestMemory, AnInputLongerThanTheDriverHoldsIsAnsweredWithItsError) {
    RunningEmulator emulator({"--boards", "alder:1", "--log", "guest-errors"}, EmulatorErrors::kCaptured);
    {
        DeviceClient client(emulator.EndpointPath("dm642-0"));
        for (uint32_t length : {kHeldInput + 1, kMaxRequestLength}) {
            ClientReply reply = client.Call(IOCTL_DM642_QUERY_VERSION, std::vector<uint8_t>(length), 64);
            EXPECT_EQ(reply.error, kErrorNotEnoughMemory) << length;
            EXPECT_TRUE(reply.output.empty());
        }
        // The connection goes on; the longest input it may hold is taken in.
        EXPECT_EQ(client.Call(IOCTL_DM642_QUERY_VERSION, std::vector<uint8_t>(kHeldInput), 64).error,
                  kErrorInvalidParameter);
        QueryVersionRecord version{2, {}};
        EXPECT_EQ(client.Call(IOCTL_DM642_QUERY_VERSION, version, sizeof version).error, kErrorSuccess);
    }
    ASSERT_EQ(emulator.Stop(SIGTERM), 0);
    for (uint32_t length : {kHeldInput + 1, kMaxRequestLength}) {
        std::string line = "): error 8, input is " + std::to_string(length) + " bytes, the driver holds at most " +
                           std::to_string(kHeldInput) + " for a request\n";
        EXPECT_NE(emulator.CapturedErrors().find(line), std::string::npos) << emulator.CapturedErrors();
    }
}

}  // namespace
}  // namespace korvo::test
