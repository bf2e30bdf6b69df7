#include "emulator_process.h"

#include "platform/shared_memory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace korvo::test {

const char *EmulatorPath() { return KORVO_EMULATOR_PATH; }

ScratchDirectory::ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvo-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

EmulatorProcess::EmulatorProcess(const std::vector<std::string> &arguments) {
    ScratchDirectory parent;
    runtimeDirectory_ = parent.Path() + "-run";
    std::filesystem::create_directory(runtimeDirectory_);
    std::filesystem::permissions(runtimeDirectory_, std::filesystem::perms::owner_all);
    setenv("KORVO_RUNTIME_DIR", runtimeDirectory_.c_str(), 1);

    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
        dup2(ready[1], STDOUT_FILENO);
        close(ready[0]);
        close(ready[1]);
        std::vector<char *> argv{const_cast<char *>(EmulatorPath())};
        for (const auto &a : arguments) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(ready[1]);
    std::string output;
    std::array<char, 256> buffer;
    while (output.find("korvo-emulator: ready\n") == std::string::npos) {
        ssize_t n = read(ready[0], buffer.data(), buffer.size());
        if (n <= 0) break;
        output.append(buffer.data(), size_t(n));
    }
    close(ready[0]);
    if (output.find("korvo-emulator: ready\n") == std::string::npos) {
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        throw std::runtime_error("korvo-emulator did not become ready");
    }
}

EmulatorProcess::~EmulatorProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    // The named objects of this emulated machine go with it.
    const std::string prefix = platform::SharedMemoryMachinePrefix().substr(1);
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator("/dev/shm", ignored))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) std::filesystem::remove(entry.path(), ignored);
    std::filesystem::remove_all(runtimeDirectory_, ignored);
}

std::string EmulatorProcess::Control(const std::vector<std::string> &arguments) const {
    int out[2];
    if (pipe(out) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        setenv("KORVO_RUNTIME_DIR", runtimeDirectory_.c_str(), 1);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char *> argv{const_cast<char *>(EmulatorPath()), const_cast<char *>("ctl")};
        for (const auto &a : arguments) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string output;
    std::array<char, 256> buffer;
    while (true) {
        ssize_t n = read(out[0], buffer.data(), buffer.size());
        if (n <= 0) break;
        output.append(buffer.data(), size_t(n));
    }
    close(out[0]);
    waitpid(child, nullptr, 0);
    return output;
}

bool RunInChild(void (*body)()) {
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        body();
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace korvo::test
