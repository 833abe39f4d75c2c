#pragma once

#include <cstddef>

namespace fondline
{
/** Counts the mutexes the calling thread locks (or tries to) while a scope is
    open. Link LockCounter.cpp into a test executable: it interposes
    pthread_mutex_lock and pthread_mutex_trylock for the whole executable, and
    for the libraries it loads when the executable exports its symbols. */
class LockCounter
{
public:
    LockCounter();
    ~LockCounter();

    std::size_t count() const noexcept;

private:
    std::size_t start;
};
} // namespace fondline
