#pragma once

#include <cstddef>
#include <vector>

namespace fondline
{
/** One MIDI controller (pitch bend, mod wheel or key pressure) turned into a
    per-sample curve for the formulas.

    During a block the controller's events are collected as {time, value}
    entries after one entry at time 0 carrying the previous block's last
    value; fill then steps the curve buffer through them. The buffer is only
    rewritten when something changed. Allocates nothing after prepare.
*/
class ControllerCurve
{
public:
    /** Room for capacity entries; keeps the carried value (0 at first). */
    void prepare (int capacity);
    void release();

    /** Appends an event of the current block. When the list is full the
        last entry takes the value, so the curve still ends where the
        controller ended. */
    void add (int time, double value) noexcept;

    /** Steps buffer[0..size) through the entries, unless nothing arrived and
        the buffer already holds the carried value throughout. */
    void fill (double* buffer, int size) noexcept;

    /** Starts the next block: one entry at time 0 with the last value. */
    void carryLast() noexcept;

    double lastValue() const noexcept
    {
        return count > 0 ? entries[static_cast<std::size_t> (count - 1)].value : carried;
    }

private:
    struct Entry
    {
        int time;
        double value;
    };

    std::vector<Entry> entries;
    int count = 0;
    double carried = 0.0;
    bool constant = false;
};
} // namespace fondline
