#include "board/service_thread.h"

#include "board/dm642.h"
#include "core/debug_print.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace korvo {
namespace {

constexpr uint32_t kStartTimeoutMs = 1000;
constexpr uint32_t kStopTimeoutMs = 10000;
constexpr uint32_t kTimeSyncIntervalMs = 10000;
constexpr uint32_t kInterruptWaitMs = 1000;

}  // namespace

ServiceThread::ServiceThread(CDM642 &board) : board_(board) {}

ServiceThread::~ServiceThread() { Stop(); }

HRESULT ServiceThread::Start() {
    board_.AddRef();  // the thread keeps the board alive until it has ended
    try {
        thread_ = std::make_unique<platform::Thread>([this] { Run(); });
    } catch (const std::system_error &error) {
        board_.Release();
        DebugPrint("Error creating the service thread %d\n", error.code().value());
        return E_FAIL;
    }
    DebugPrint("Service thread CreateThread returned %08x ID %08x\n",
               unsigned(reinterpret_cast<uintptr_t>(thread_.get())), 0u);
    if (std::error_code error = thread_->RequestTimeCriticalPriority(); error)
        DebugPrint("Error %d setting the thread priority\n", error.value());
    platform::WaitResult result = started_.Wait(kStartTimeoutMs);
    if (result != platform::WaitResult::Signaled) {
        DebugPrint("Error waiting for the service thread to start %d (%d)\n", int(result), 0);
        return E_FAIL;
    }
    return S_OK;
}

void ServiceThread::Stop() {
    if (!thread_ || !thread_->Running()) return;
    stop_.Set();
    if (finished_.Wait(kStopTimeoutMs) == platform::WaitResult::Signaled)
        thread_->Join();
    else
        thread_->Detach();  // it still holds its reference to the board
    DebugPrint("Service Thread has exited\n");
}

void ServiceThread::Run() {
    DebugPrint("Entered service thread function %08x\n", unsigned(reinterpret_cast<uintptr_t>(&board_)));
    DebugPrint("initialize COM\n");
    DebugPrint("Service thread is running\n");
    platform::Event interrupt(platform::Event::Mode::AutoReset, false);
    if (Failed(board_.Channel().SetInterruptEvent(interrupt.fd(), 1))) {
        DebugPrint("Could not setup kernel mode event\n");
    } else {
        interrupt.Reset();
        started_.Set();
        // Asked only now: the opener waits a second for the thread to run, and the answer
        // is not needed before the first event is taken.
        DebugPrint("get the trigger count\n");
        board_.ReadTriggerInputCount();
        uint32_t lastSync = 0;
        bool synchronised = false;
        platform::Event *waits[] = {&interrupt, &stop_};
        for (;;) {
            if (!synchronised || platform::TickCount() - lastSync > kTimeSyncIntervalMs) {
                board_.SynchronizeTime();
                lastSync = platform::TickCount();
                synchronised = true;
            }
            // Waiting on the stop event too lets a close end the thread at once.
            platform::WaitAnyResult woke = platform::WaitAny(waits, kInterruptWaitMs);
            const bool stopping = woke.result == platform::WaitResult::Signaled
                                      ? woke.index == 1
                                      : stop_.Wait(0) == platform::WaitResult::Signaled;
            if (stopping) break;
            if (woke.result != platform::WaitResult::Signaled) continue;
            DspEvent event{};
            if (HRESULT hr = board_.ReadEventData(event); Failed(hr)) {
                DebugPrint("Error %d getting the interrupt event data\n", int(hr));
                continue;
            }
            board_.DispatchEvent(event);
            // Only now: handling the event gave the DSP the time to see the mailbox back.
            board_.WaitUntilEventTaken();
        }
        if (Failed(board_.Channel().SetInterruptEvent(interrupt.fd(), 0)))
            DebugPrint("Error (%d) unregistering the kernel event\n", 0);
    }
    finished_.Set();
    board_.Release();
}

}  // namespace korvo
