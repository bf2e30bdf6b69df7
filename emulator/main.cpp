// korvo-emulator: plays the kernel driver and the boards for the Korvo library.
#include "base/daemon.h"
#include "base/runtime_directory.h"
#include "base/system_error.h"
#include "board/machine.h"
#include "control/control_endpoint.h"
#include "control/ctl_client.h"
#include "driver/board_endpoint.h"
#include "driver/legacy_endpoint.h"
#include "driver/server.h"
#include "options.h"

#include <korvo_base/runtime_dir.h>
#include <korvo_wire/endpoint.h>

#include <sys/signalfd.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

namespace korvo::emulator {
namespace {

// Printed on standard output in the foreground, or handed to the daemon to report, once every
// endpoint listens.
constexpr std::string_view kReadyLine = "korvo-emulator: ready\n";

// SIGTERM and SIGINT become readable on the returned descriptor. Call before any
// thread starts, so that every thread inherits the blocked mask.
base::UniqueFd StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Blocking these signals keeps them from using their default action, which would end the
    // process, so they are only seen by reading the descriptor.
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) ThrowErrno("sigprocmask");
    base::UniqueFd stop(signalfd(-1, &signals, SFD_CLOEXEC));
    if (!stop) ThrowErrno("signalfd");
    return stop;
}

int Emulate(const Options &options) {
    std::string directory = PrepareRuntimeDirectory(base::RuntimeDirectory());
    InstanceLock lock(directory);
    std::optional<Daemon> daemon;
    if (options.daemon) daemon = Daemon::Detach(kReadyLine);
    lock.RecordOwner();
    // Signals are blocked here, before the machine and the server are made, as StopSignals
    // requires.
    base::UniqueFd stop = StopSignals();

    Machine machine(options);
    std::vector<std::unique_ptr<Endpoint>> endpoints;
    // Locals are destroyed in reverse order of declaration, so the server is torn down while the
    // endpoints and the machine it uses still exist.
    Server server(directory, options.logGuestErrors);  // after what its connections use: it goes first
    // Each board gets its own endpoint, named by its number and by whether the driver plays kernel
    // streaming; the vector owns the endpoints and the server only refers to them.
    for (size_t number = 0; number < machine.BoardCount(); ++number) {
        endpoints.push_back(std::make_unique<BoardEndpoint>(machine, machine.BoardAt(number)));
        server.Listen(BoardEndpointName(static_cast<unsigned>(number), options.kernelStreaming), *endpoints.back());
    }
    endpoints.push_back(std::make_unique<LegacyEndpoint>(machine));
    server.Listen(wire::kLegacyMemoryEndpoint, *endpoints.back());
    endpoints.push_back(std::make_unique<ControlEndpoint>(machine));
    server.Listen(wire::kControlEndpoint, *endpoints.back());

    if (daemon) {
        daemon->ReportReady();
    } else {
        std::cout << kReadyLine << std::flush;
    }
    server.Run(stop.get());
    return 0;
}

int Main(std::span<const std::string_view> arguments) {
    // A first argument of ctl runs the control client on the remaining arguments instead of the
    // emulator.
    if (!arguments.empty() && arguments.front() == "ctl") return RunControlClient(arguments.subspan(1));

    Options options;
    try {
        options = ParseOptions(arguments);
    } catch (const UsageError &error) {
        std::cerr << "korvo-emulator: " << error.what() << "\n(see korvo-emulator --help)\n";
        // Exit status 2 means bad usage, 1 a failure while emulating, and 0 help or a normal stop.
        return 2;
    }
    if (options.help) {
        std::cout << UsageText();
        return 0;
    }
    // With SIGPIPE ignored, writing to a peer that went away returns an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return Emulate(options);
    } catch (const std::exception &error) {
        std::cerr << "korvo-emulator: " << error.what() << "\n";
        return 1;
    }
}

}  // namespace
}  // namespace korvo::emulator

int main(int argc, char **argv) {
    // argv[0], the program name, is left out.
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return korvo::emulator::Main(arguments);
}
