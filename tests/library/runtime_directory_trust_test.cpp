// The library reaches the boards only through a runtime directory nobody else can write into,
// and only boards served by its own user or root: whoever else could put an endpoint there
// would play the driver for it. A refused connection says why in the debug output.
#include "driver/kernel_interface.h"
#include "emulator_process.h"

#include <korvo/korvo.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

using namespace korvo;

// The library's debug output, into a file of the test's while the object lives.
class DebugLog {
public:
    DebugLog() {
        setenv("KORVO_DEBUG_FILE", path_.c_str(), 1);
        int on = 1;
        kvEnableDebugPrint(&on, nullptr);
    }
    ~DebugLog() {
        kvEnableDebugPrint(nullptr, nullptr);
        unsetenv("KORVO_DEBUG_FILE");
    }
    std::string Take() {
        std::ifstream written(path_);
        std::string said{std::istreambuf_iterator<char>(written), {}};
        std::remove(path_.c_str());
        return said;
    }

private:
    test::TempDir directory_;
    std::string path_ = directory_.Path() + "/debug.txt";
};

HRESULT OpenChannel() {
    ComPtr<IKernelInterface2> channel;
    HRESULT opened = CreateKernelInterface(IID_IKernelInterface2, channel.put_void());
    return Succeeded(opened) ? channel->Open(0) : opened;
}

TEST(RuntimeDirectoryTrust, TheKernelChannelOpensOnlyThroughATrustedDirectory) {
    test::RunningEmulator emulator({"--boards", "alder:1"});
    DebugLog log;

    const struct {
        mode_t mode;
        bool opens;
    } cases[] = {{0777, false}, {0730, false}, {0700, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(chmod(emulator.RuntimeDir().c_str(), c.mode), 0);
        EXPECT_EQ(Succeeded(OpenChannel()), c.opens);

        std::string said = log.Take();
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(c.mode));
        std::string refusal = "Board device dm642-0 refused: the runtime directory " + emulator.RuntimeDir() +
                              " is writable by group or others (mode " + mode + ")\n";
        EXPECT_EQ(said.find(refusal) != std::string::npos, !c.opens) << said;
    }
}

constexpr uid_t kNobody = 65534;

// An emulator run by user nobody on `directory`, ready; stopped when the object goes.
class ForeignEmulator {
public:
    explicit ForeignEmulator(const std::string &directory) {
        std::string variable = "KORVO_RUNTIME_DIR=" + directory;
        char *environment[] = {variable.data(), nullptr};
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            if (setgid(kNobody) == 0 && setuid(kNobody) == 0)
                execle(KORVO_EMULATOR_PATH, KORVO_EMULATOR_PATH, "--boards", "alder:1", nullptr, environment);
            _exit(127);
        }
        close(out[1]);
        std::string seen;
        char byte;
        pollfd stream{out[0], POLLIN, 0};
        while (seen.size() < kReady.size() && poll(&stream, 1, 20000) == 1 && read(out[0], &byte, 1) == 1) seen += byte;
        close(out[0]);
        if (seen != kReady) throw std::runtime_error("the emulator of user nobody said '" + seen + "'");
    }
    ~ForeignEmulator() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

private:
    static constexpr std::string_view kReady = "korvo-emulator: ready\n";
    pid_t pid_;
};

// The directory can be right when it is looked at and still lead to another user's endpoint
// at the connection (a directory handed over, a path whose parts change): the peer is checked.
TEST(RuntimeDirectoryTrust, ABoardServedByAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can run an emulator as another user";
    test::TempDir parent;
    ASSERT_EQ(chmod(parent.Path().c_str(), 0755), 0);
    const std::string directory = parent.Path() + "/run";
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    ASSERT_EQ(chown(directory.c_str(), kNobody, kNobody), 0);
    ForeignEmulator emulator(directory);
    ASSERT_EQ(chown(directory.c_str(), 0, 0), 0);  // now a directory this user trusts
    setenv("KORVO_RUNTIME_DIR", directory.c_str(), 1);
    DebugLog log;

    EXPECT_FALSE(Succeeded(OpenChannel()));
    std::string said = log.Take();
    EXPECT_NE(said.find("Board device dm642-0 refused: " + directory +
                        "/dm642-0 is served by user 65534, not by "
                        "this user or root\n"),
              std::string::npos)
        << said;
}

}  // namespace
