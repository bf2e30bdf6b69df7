// The application's trigger callback of one board: installed from any thread, run on the
// board's service thread for every change of its input lines, with the lines that changed.
#pragma once

#include "core/com.h"
#include "core/destination_interfaces.h"
#include "platform/mutex.h"

#include <korvo_wire/triggers.h>

#include <vector>

namespace korvo {

// The lines below `lineCount` whose level differs before and after the change, in ascending
// order, each with its new level.
std::vector<TriggerEntry> ChangedTriggerLines(const wire::TriggerEvent &event, int32_t lineCount);

class TriggerCallbackSlot {
public:
    // `container` answers ICallbackContainer, or is null for none. Waits while the callback
    // runs on another thread; the callback itself may install another one.
    HRESULT Install(IUnknown *container) EXCLUDES(lock_);
    // Runs the installed callback, if any, for the lines that changed; nothing when none did.
    void Dispatch(const wire::TriggerEvent &event, int32_t lineCount) EXCLUDES(lock_);

private:
    // Held while the application's callback runs. Recursive so that the callback can
    // replace or remove itself from under it.
    platform::RecursiveMutex lock_;
    ComPtr<ICallbackContainer> container_ GUARDED_BY(lock_);
};

}  // namespace korvo
