// Hand-overs through a library that is not built with the thread sanitizer. Qt, GLib and
// GStreamer lock their queues with futexes of their own, which the sanitizer cannot see: an
// object written on one thread and read on another after such a queue looks unordered to it,
// and it reports the pair as a race. The writer releases the object after its last write and
// the reader acquires it before its first read, stating the edge the hidden lock gives. In
// other builds both are nothing.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define KORVO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KORVO_THREAD_SANITIZER 1
#endif
#endif

#ifdef KORVO_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace korvo::base {

inline void ReleaseForHandOver([[maybe_unused]] const void *object) {
#ifdef KORVO_THREAD_SANITIZER
    __tsan_release(const_cast<void *>(object));
#endif
}

inline void AcquireAfterHandOver([[maybe_unused]] const void *object) {
#ifdef KORVO_THREAD_SANITIZER
    __tsan_acquire(const_cast<void *>(object));
#endif
}

}  // namespace korvo::base
