#pragma once

#include <cstdlib>

namespace fondline
{
/** The synthesizer's pseudo-random numbers: oscillator start phases, the
    per-note random values and noise.

    The same additive generator and the same sequence as the C library's
    rand() after srand (seed), but with a state of its own. The process-wide
    rand() takes a lock on every call and is shared with every other library
    in the process; JUCE's VST3 support, for one, seeds it with an object's
    address while the program starts, which made the synthesizer's sound
    depend on where the program happened to be loaded. This one takes no
    lock and nothing else draws from it or seeds it.
*/
class RandomSource
{
public:
    explicit RandomSource (unsigned int seed = 1) noexcept;

    RandomSource (const RandomSource&) = delete;
    RandomSource& operator= (const RandomSource&) = delete;

    /** Restarts the sequence as srand (seed) restarts rand()'s. */
    void seed (unsigned int seed) noexcept;

    /** The next value, 0..RAND_MAX, as rand() would give it. */
    int next() noexcept;

private:
    char state[128]; // the library's largest generator (degree 31), as rand() uses
    random_data data;
};
} // namespace fondline
