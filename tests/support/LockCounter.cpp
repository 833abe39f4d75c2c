#include "LockCounter.h"

#include <pthread.h>

// glibc's own entry points, which the public names alias; glibc exports
// them under their first version only.
extern "C" int realMutexLock (pthread_mutex_t* mutex);
extern "C" int realMutexTrylock (pthread_mutex_t* mutex);
__asm__(".symver realMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__(".symver realMutexTrylock, __pthread_mutex_trylock@GLIBC_2.2.5");

namespace
{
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
    return realMutexLock (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
{
    counted();
    return realMutexTrylock (mutex);
}
