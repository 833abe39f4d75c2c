/*
 * Replaces the global allocation functions so that each new on a thread bumps a thread-local total
 * while any AllocationCounter on that thread is alive. Each counter records that total at
 * construction, and count gives what was allocated since then. Nested counters each see their own
 * span.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace fondline
{
namespace
{
// Being thread-local, allocations made on other threads are never counted.
thread_local std::size_t allocations = 0;
thread_local int openCounters = 0;

void* allocate (std::size_t size)
{
    if (openCounters > 0)
        ++allocations;

    // Asking for one byte when zero is requested keeps a null result meaning only exhaustion.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

AllocationCounter::AllocationCounter() : start (allocations)
{
    ++openCounters;
}

AllocationCounter::~AllocationCounter()
{
    --openCounters;
}

std::size_t AllocationCounter::count() const noexcept
{
    return allocations - start;
}

} // namespace fondline

// The replaced global allocation functions count through the above.
void* operator new (std::size_t size)
{
    return fondline::allocate (size);
}
void* operator new[] (std::size_t size)
{
    return fondline::allocate (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return fondline::allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return fondline::allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
// Memory comes from malloc, so it is freed with free. The sized forms ignore the size.
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
