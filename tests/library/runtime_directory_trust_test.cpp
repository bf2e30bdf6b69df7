// The library reaches the boards only through a runtime directory nobody else can write into:
// whoever could would be able to put an endpoint of their own in the emulator's place. A
// refused connection says why in the debug output.
#include "driver/kernel_interface.h"
#include "emulator_process.h"

#include <korvo/korvo.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace korvo;

TEST(RuntimeDirectoryTrust, TheKernelChannelOpensOnlyThroughATrustedDirectory) {
    test::RunningEmulator emulator({"--boards", "alder:1"});
    test::TempDir logs;
    const std::string log = logs.Path() + "/debug.txt";
    setenv("KORVO_DEBUG_FILE", log.c_str(), 1);
    int on = 1;
    kvEnableDebugPrint(&on, nullptr);

    const struct {
        mode_t mode;
        bool opens;
    } cases[] = {{0777, false}, {0730, false}, {0700, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        std::remove(log.c_str());
        ASSERT_EQ(chmod(emulator.RuntimeDir().c_str(), c.mode), 0);
        ComPtr<IKernelInterface2> channel;
        HRESULT opened = CreateKernelInterface(IID_IKernelInterface2, channel.put_void());
        if (Succeeded(opened)) opened = channel->Open(0);
        EXPECT_EQ(Succeeded(opened), c.opens);

        std::ifstream written(log);
        std::string said{std::istreambuf_iterator<char>(written), {}};
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(c.mode));
        std::string refusal = "Board device dm642-0 refused: the runtime directory " + emulator.RuntimeDir() +
                              " is writable by group or others (mode " + mode + ")\n";
        EXPECT_EQ(said.find(refusal) != std::string::npos, !c.opens) << said;
    }
    kvEnableDebugPrint(nullptr, nullptr);
    unsetenv("KORVO_DEBUG_FILE");
}

}  // namespace
