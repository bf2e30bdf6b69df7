// kvcapture as a user runs it: a separate process against a running emulator.
#include "emulator_process.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using korvo::test::RunningEmulator;

struct Outcome {
    int exitCode;
    std::string out;
};

Outcome RunKvcapture(const std::vector<std::string> &arguments) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {-1, {}};
    pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char *> argv{const_cast<char *>(KVCAPTURE_PATH)};
        for (const auto &a : arguments) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    Outcome outcome{-1, {}};
    std::array<char, 512> buffer;
    for (ssize_t n; (n = read(pipeFds[0], buffer.data(), buffer.size())) > 0;) outcome.out.append(buffer.data(), size_t(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

TEST(Kvcapture, ListInfoAndStatusOfEmulatedBoards) {
    RunningEmulator emulator({"--boards", "alder:2,birch:5"});
    Outcome list = RunKvcapture({"list"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_NE(list.out.find("alder    Alder     boards=1\n"), std::string::npos);
    EXPECT_NE(list.out.find("cedar    Cedar     boards=0\n"), std::string::npos);

    Outcome info = RunKvcapture({"info", "--model", "birch"});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_NE(info.out.find("model=Birch\nmodel_code=2\nvariant=5\n"), std::string::npos);

    Outcome status = RunKvcapture({"status", "--model", "alder", "--index", "0"});
    EXPECT_EQ(status.exitCode, 0);
    EXPECT_NE(status.out.find("open=1\n"), std::string::npos);
}

TEST(Kvcapture, BadInputIsRefusedWithAnExitCode) {
    RunningEmulator emulator({"--boards", "alder:2"});
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    const Case cases[] = {
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"list", "extra"}, 2},
        {{"info"}, 2},
        {{"info", "--model", "oak"}, 2},
        {{"info", "--model", "alder", "--index", "x"}, 2},
        {{"info", "--model", "alder", "--index"}, 2},
        {{"info", "--model", "alder", "--index", "3"}, 1},
        {{"status", "--model", "cedar"}, 1},
        {{"status", "--help"}, 0},
    };
    for (const Case &c : cases) {
        std::string joined;
        for (const auto &a : c.arguments) joined += a + " ";
        SCOPED_TRACE(joined);
        EXPECT_EQ(RunKvcapture(c.arguments).exitCode, c.exitCode);
    }
}

}  // namespace
