#pragma once

#include <cstddef>

namespace fondline
{
/** Counts heap allocations made by the calling thread while a scope is open.
    Link AllocationCounter.cpp into a test executable: it replaces the global
    operator new for the whole executable. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    std::size_t count() const noexcept;

private:
    std::size_t start;
};
} // namespace fondline
