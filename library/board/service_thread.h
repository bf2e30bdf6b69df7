// The service thread of an open board: receives the DSP's interrupts, takes the posted
// events and dispatches them, and keeps the DSP's clock in step with the host's.
#pragma once

#include "core/com.h"
#include "platform/event.h"
#include "platform/thread.h"

#include <memory>

namespace korvo {

class CDM642;

class ServiceThread {
public:
    explicit ServiceThread(CDM642 &board);
    ~ServiceThread();  // stops the thread
    ServiceThread(const ServiceThread &) = delete;
    ServiceThread &operator=(const ServiceThread &) = delete;

    // Starts the thread and waits up to a second until it runs.
    HRESULT Start();
    // Asks the thread to end and waits up to ten seconds for it.
    void Stop();
    // True when called on the service thread itself (from a callback it runs).
    bool IsCurrent() const { return thread_ && thread_->IsCurrent(); }

private:
    void Run();

    CDM642 &board_;
    platform::Event started_{platform::Event::Mode::AutoReset, false};
    platform::Event stop_{platform::Event::Mode::ManualReset, false};
    platform::Event finished_{platform::Event::Mode::ManualReset, false};
    std::unique_ptr<platform::Thread> thread_;
};

}  // namespace korvo
