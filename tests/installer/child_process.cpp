// Running a program for a test: spawned without a shell, its output read through a pipe.

#include "child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

// The process's own environment, which ChildEnvironment copies and edits for the child.
extern char **environ;

namespace kvtest {
namespace {

// Keeps every inherited entry whose name, the text before '=', is not in changes, then appends
// each change that has a value. For example, {"TMPDIR": "/s/tmp"} drops the inherited TMPDIR and
// adds TMPDIR=/s/tmp.
std::vector<std::string> ChildEnvironment(const EnvironmentChanges &changes) {
    std::vector<std::string> entries;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!changes.contains(entry.substr(0, entry.find('=')))) entries.push_back(entry);
    }
    for (const auto &[name, value] : changes)
        if (value) entries.push_back(name + '=' + *value);
    return entries;
}

// The pointers point into strings, so the array is only usable while that vector lives unchanged;
// it ends with the null entry that posix_spawn needs.
std::vector<char *> Pointers(std::vector<std::string> &strings) {
    std::vector<char *> out;
    for (auto &s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

ProcessResult RunProcess(const std::string &program, const std::vector<std::string> &arguments,
                         const EnvironmentChanges &environment) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto envp = ChildEnvironment(environment);

    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the child except the copy that dup2 places on its
    // standard output.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t pid;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, Pointers(argv).data(), Pointers(envp).data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
    }

    ProcessResult result;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // After a signal, exitStatus keeps its -1.
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    return result;
}

}  // namespace kvtest
