// Locks that the compiler checks: Clang's thread-safety attributes behind
// short macros, and a mutex and its scoped lock that carry them. Under GCC
// the macros are empty and the types are plain std::mutex wrappers.
//
// Annotate a member that a lock guards with GUARDED_BY(lock), a function
// that must be called with the lock held with REQUIRES(lock), and one that
// takes the lock itself with EXCLUDES(lock). The clang build with
// -Wthread-safety -Werror (scripts/check-thread-safety.sh) fails on any use
// that breaks them.
#pragma once

#include <mutex>

#if defined(__clang__)
#define ZELTA_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define ZELTA_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) ZELTA_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY ZELTA_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) ZELTA_THREAD_ATTRIBUTE(guarded_by(x))
#define PT_GUARDED_BY(x) ZELTA_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define ACQUIRED_AFTER(...) ZELTA_THREAD_ATTRIBUTE(acquired_after(__VA_ARGS__))
#define ACQUIRED_BEFORE(...) ZELTA_THREAD_ATTRIBUTE(acquired_before(__VA_ARGS__))
#define REQUIRES(...) ZELTA_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) ZELTA_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) ZELTA_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) ZELTA_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) ZELTA_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) ZELTA_THREAD_ATTRIBUTE(assert_capability(x))
#define RETURN_CAPABILITY(x) ZELTA_THREAD_ATTRIBUTE(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS ZELTA_THREAD_ATTRIBUTE(no_thread_safety_analysis)

namespace zelta {

// A std::mutex that the analysis knows as a lock.
class CAPABILITY("mutex") Mutex {
  public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() ACQUIRE() { mutex_.lock(); }
    void Unlock() RELEASE() { mutex_.unlock(); }
    bool TryLock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }

  private:
    std::mutex mutex_;
};

// Holds a Mutex for its scope; Unlock and Lock drop it and take it again
// within the scope (the lock is held again when the scope ends, or not, as
// the last call left it).
class SCOPED_CAPABILITY MutexLock {
  public:
    explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~MutexLock() RELEASE() {
        if (held_) mutex_.Unlock();
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void Unlock() RELEASE() {
        mutex_.Unlock();
        held_ = false;
    }
    void Lock() ACQUIRE() {
        mutex_.Lock();
        held_ = true;
    }

  private:
    Mutex& mutex_;
    bool held_ = true;
};

}  // namespace zelta
