/*
 * Wakes host threads waiting on the doorbell after the board answers.
 */
#include "bus/register_file.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

namespace korvo::emulator {

void RegisterFile::NotifyHost() const {
    wire::RegisterDoorbell &bell = Doorbell();
    std::atomic_ref(bell.boardSequence).fetch_add(1);
    // The futex wake is made only when a sleeper is counted.
    if (std::atomic_ref(bell.boardSleepers).load())
        syscall(SYS_futex, &bell.boardSequence, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace korvo::emulator
