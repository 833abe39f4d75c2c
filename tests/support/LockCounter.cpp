#include "LockCounter.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>

namespace fondline
{
namespace
{
using MutexFunction = int (*) (pthread_mutex_t*);

/** The next definition of NAME after this executable's, the C library's,
    found once and kept. dlsym takes the loader's own lock, which does not go
    through these interposed functions. A plain look-up by name survives
    link-time optimisation, unlike a versioned alias in assembly. */
MutexFunction nextDefinition (std::atomic<MutexFunction>& kept, const char* name) noexcept
{
    auto function = kept.load (std::memory_order_acquire);
    if (function == nullptr)
    {
        function = reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, name));
        if (function == nullptr)
            std::abort();
        kept.store (function, std::memory_order_release);
    }
    return function;
}

std::atomic<MutexFunction> realMutexLock { nullptr };
std::atomic<MutexFunction> realMutexTrylock { nullptr };

thread_local std::size_t locks = 0;
thread_local int openCounters = 0;

void counted() noexcept
{
    if (openCounters > 0)
        ++locks;
}
} // namespace

LockCounter::LockCounter() : start (locks)
{
    ++openCounters;
}

LockCounter::~LockCounter()
{
    --openCounters;
}

std::size_t LockCounter::count() const noexcept
{
    return locks - start;
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    counted();
    return nextDefinition (realMutexLock, "pthread_mutex_lock") (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
{
    counted();
    return nextDefinition (realMutexTrylock, "pthread_mutex_trylock") (mutex);
}
} // namespace fondline
