// Each endpoint serves so many connections at once, as a device takes only so many open
// handles: one more is closed at once, and the others, the other endpoints and the next
// connection after one has gone are served as before.
#include "device_client.h"
#include "emulator_process.h"

#include <korvo_wire/requests.h>

#include <signal.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using namespace wire;

// As many as the emulator's server takes on one endpoint.
constexpr size_t kConnectionsPerEndpoint = 64;

bool Answers(DeviceClient &client) {
    QueryVersionRecord version{2, {}};
    try {
        return client.Call(IOCTL_DM642_QUERY_VERSION, version, sizeof version).error == kErrorSuccess;
    } catch (const std::runtime_error &) {
        return false;  // closed instead of answered
    }
}

std::vector<std::unique_ptr<DeviceClient>> FillEndpoint(const RunningEmulator &emulator) {
    std::vector<std::unique_ptr<DeviceClient>> served;
    for (size_t i = 0; i < kConnectionsPerEndpoint; ++i) {
        served.push_back(std::make_unique<DeviceClient>(emulator.EndpointPath("dm642-0")));
        EXPECT_TRUE(Answers(*served.back())) << i;
    }
    return served;
}

TEST(ConnectionLimit, OneConnectionTooManyIsClosedAndTheRestGoOn) {
    RunningEmulator emulator({"--boards", "alder:1,alder:1", "--log", "guest-errors"}, EmulatorErrors::kCaptured);
    {
        std::vector<std::unique_ptr<DeviceClient>> served = FillEndpoint(emulator);
        for (int attempt = 0; attempt < 2; ++attempt) {
            DeviceClient tooMany(emulator.EndpointPath("dm642-0"));
            EXPECT_TRUE(tooMany.ClosedByPeer()) << attempt;
        }
        DeviceClient otherBoard(emulator.EndpointPath("dm642-1"));
        EXPECT_TRUE(Answers(otherBoard));
        EXPECT_EQ(emulator.Ctl({"boards"}).out, "0 alder 1\n1 alder 1\n");
        for (const auto &client : served) EXPECT_TRUE(Answers(*client));
    }
    ASSERT_EQ(emulator.Stop(SIGTERM), 0);
    // Said once while the endpoint stays full.
    EXPECT_EQ(emulator.CapturedErrors(),
              "korvo-emulator: dm642-0 refused a connection: 64 are open, as many as it takes\n");
}

TEST(ConnectionLimit, AConnectionThatEndsMakesRoom) {
    RunningEmulator emulator({"--boards", "alder:1"});
    std::vector<std::unique_ptr<DeviceClient>> served = FillEndpoint(emulator);
    served.pop_back();
    // Its connection ends on the emulator's side a moment later; until then one more is refused.
    EXPECT_TRUE(WaitUntil([&] {
        DeviceClient next(emulator.EndpointPath("dm642-0"));
        return Answers(next);
    }));
}

}  // namespace
}  // namespace korvo::test
