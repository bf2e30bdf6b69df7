/*
 * Keeps a machine-wide count in a shared section named after name_, changed only under a named
 * mutex of the same name. Change takes the mutex and, on any answer but kFailure, returns still
 * owning it, so the caller must release it later. GlobalRefHold tracks that ownership and releases
 * it in its destructor.
 */
#include "driver/global_ref.h"

namespace korvo {
namespace {
constexpr size_t kSectionSize = 32;
}

GlobalRef::GlobalRef(const std::string &name) : name_(name), mutex_(platform::NamedMutex::Create(MutexName(name))) {}

int32_t GlobalRef::Change(int32_t delta) {
    if (!mutex_) return kFailure;
    mutex_->Lock();  // an abandoned mutex is ours all the same
    if (!section_) section_ = platform::NamedSection::Open("Global\\GlobalRef Mapping " + name_, kSectionSize);
    if (!section_) {
        mutex_->Unlock();
        return kFailure;
    }
    // Read and written only while the mutex is owned.
    auto *count = static_cast<int32_t *>(section_->data());
    int32_t old = *count;
    *count = old + delta;
    // With old 0 and delta 1 the answer is kFirstOrLast. With old 1 and delta -1 the count is left
    // at 0, which also gives kFirstOrLast.
    bool firstOrLast = delta > 0 ? old == 0 : *count == 0;
    return firstOrLast ? kFirstOrLast : 0;
}

int32_t GlobalRef::Increment() { return Change(1); }

int32_t GlobalRef::Decrement() { return Change(-1); }

bool GlobalRef::ReleaseMutex() { return mutex_ && mutex_->Unlock(); }

int32_t GlobalRefHold::Increment() {
    if (!target_) return GlobalRef::kFailure;
    // This is set before the call and cleared only on kFailure, because Change returns owning the
    // mutex on every other answer.
    holding_ = true;
    int32_t result = target_->Increment();
    if (result == GlobalRef::kFailure) holding_ = false;  // a failed change owns nothing
    return result;
}

int32_t GlobalRefHold::Decrement() {
    if (!target_) return GlobalRef::kFailure;
    holding_ = true;
    int32_t result = target_->Decrement();
    if (result == GlobalRef::kFailure) holding_ = false;
    return result;
}

int32_t GlobalRefHold::ReleaseHold() {
    if (!target_) return GlobalRef::kFailure;
    bool wasHolding = holding_;
    holding_ = false;
    if (!wasHolding) return 0;
    return target_->ReleaseMutex() ? 0 : GlobalRef::kFailure;
}

}  // namespace korvo
