// Only the emulator's own user (or root) may talk to its endpoints.
#include "device_client.h"
#include "emulator_process.h"

#include <korvo_wire/requests.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

constexpr uid_t kNobody = 65534;

TEST(Peer, AnotherUserIsHungUpOn) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    RunningEmulator emulator({"--boards", "alder:1"});
    // Let the other user reach the socket, so that only the emulator's check stands.
    ASSERT_EQ(chmod(emulator.RuntimeDir().c_str(), 0711), 0);
    ASSERT_EQ(chmod(emulator.EndpointPath("dm642-0").c_str(), 0777), 0);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool hungUp = false;
        if (setuid(kNobody) == 0) {
            try {
                DeviceClient client(emulator.EndpointPath("dm642-0"));
                hungUp = client.ClosedByPeer();
            } catch (...) {}
        }
        _exit(hungUp ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    DeviceClient owner(emulator.EndpointPath("dm642-0"));
    wire::QueryVersionRecord version{2, {}};
    EXPECT_EQ(owner.Call(wire::IOCTL_DM642_QUERY_VERSION, version, sizeof version).error, wire::kErrorSuccess);
}

}  // namespace
}  // namespace korvo::test
