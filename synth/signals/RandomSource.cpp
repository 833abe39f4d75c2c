/*
 * Draws from the C library's reentrant random_r generator, keeping its state in this object's own
 * 128-byte buffer.
 */
#include "synth/signals/RandomSource.h"

#include <cstdint>

namespace fondline
{
RandomSource::RandomSource (unsigned int seedValue) noexcept
{
    data = {};
    initstate_r (seedValue, state, sizeof (state), &data);
}

void RandomSource::seed (unsigned int seedValue) noexcept
{
    srandom_r (seedValue, &data);
}

int RandomSource::next() noexcept
{
    int32_t value = 0;
    random_r (&data, &value);
    return value;
}
} // namespace fondline
