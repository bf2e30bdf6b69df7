// Clang's thread-safety annotations: which lock guards a member, which locks a function
// needs, takes, gives back or must not hold. Clang checks them under -Wthread-safety (the
// test library.thread_safety_annotations does); other compilers see nothing.
#pragma once

#if defined(__clang__)
#define KORVO_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define KORVO_THREAD_ANNOTATION(x)
#endif

// A type whose objects are locks.
#define CAPABILITY(name) KORVO_THREAD_ANNOTATION(capability(name))
// A type whose objects hold a lock from construction to destruction.
#define SCOPED_CAPABILITY KORVO_THREAD_ANNOTATION(scoped_lockable)
// A member read or written only with the lock held.
#define GUARDED_BY(lock) KORVO_THREAD_ANNOTATION(guarded_by(lock))
// A pointer member whose target is read or written only with the lock held.
#define PT_GUARDED_BY(lock) KORVO_THREAD_ANNOTATION(pt_guarded_by(lock))
// The caller holds these locks.
#define REQUIRES(...) KORVO_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// The function takes these locks (none named: the object itself) and returns holding them.
#define ACQUIRE(...) KORVO_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
// The function gives these locks back (none named: the object itself).
#define RELEASE(...) KORVO_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// The caller must not hold these locks: the function takes them itself.
#define EXCLUDES(...) KORVO_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// The function returns a reference to this lock.
#define RETURN_CAPABILITY(lock) KORVO_THREAD_ANNOTATION(lock_returned(lock))
// The function is not checked; say why beside it.
#define NO_THREAD_SAFETY_ANALYSIS KORVO_THREAD_ANNOTATION(no_thread_safety_analysis)
