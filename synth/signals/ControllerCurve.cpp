/*
 * Collects one controller's events for a block as {time, value} entries in a vector sized by
 * prepare, and fill writes them into a buffer as steps. carryLast restarts each block from the
 * last value, which release and prepare keep in carried.
 */
#include "synth/signals/ControllerCurve.h"

#include <algorithm>

namespace fondline
{
void ControllerCurve::prepare (int capacity)
{
    carried = lastValue();
    entries.assign (static_cast<std::size_t> (std::max (capacity, 1)), Entry { 0, carried });
    count = 1;
    constant = false;
}

void ControllerCurve::release()
{
    carried = lastValue();
    entries.clear();
    entries.shrink_to_fit();
    count = 0;
}

void ControllerCurve::add (int time, double value) noexcept
{
    if (entries.empty())
        return;
    if (count < static_cast<int> (entries.size()))
        entries[static_cast<std::size_t> (count++)] = { time, value };
    else
        entries[static_cast<std::size_t> (count - 1)].value = value;
}

void ControllerCurve::fill (double* buffer, int size) noexcept
{
    if (count <= 0 || buffer == nullptr || size <= 0)
        return;

    // constant records that the previous fill had one entry; if this one also has one and
    // buffer[0] still matches, the buffer is left alone.
    if (count == 1 && constant && buffer[0] == entries[0].value)
        return;
    constant = count == 1;

    for (int k = 0; k < count; ++k)
    {
        const auto& entry = entries[static_cast<std::size_t> (k)];
        const int from = std::clamp (entry.time, 0, size);
        const int to = k + 1 < count ? std::clamp (entries[static_cast<std::size_t> (k + 1)].time, from, size) : size;
        std::fill (buffer + from, buffer + to, entry.value);
    }
}

void ControllerCurve::carryLast() noexcept
{
    if (entries.empty())
        return;
    carried = lastValue();
    entries[0] = { 0, carried };
    count = 1;
}
} // namespace fondline
