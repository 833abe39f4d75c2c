/*
 * Fills the wave-table band ladder from the internal and host rates. Each entry's threshold is the
 * gap between top and ceiling divided by the previous harmonic count, and that threshold then sets
 * the next count.
 */
#include "synth/curves/WaveBandLadder.h"

#include <algorithm>
#include <cmath>

namespace fondline
{
void WaveBandLadder::rebuild (double hostRate, float internalRate) noexcept
{
    // count is cleared first, so every early return leaves an empty ladder.
    count = 0;

    if (! (hostRate > 0.0) || ! std::isfinite (hostRate) || ! (internalRate > 0.0f) || ! std::isfinite (internalRate))
        return;

    const auto c = static_cast<float> (static_cast<double> (internalRate) * ceilingFactor);
    const auto top = static_cast<float> (std::min (hostRate, static_cast<double> (internalRate)));
    if (! (top > c))
        return;

    int h = 1024;
    while (count < maxEntries)
    {
        const double m = static_cast<double> ((top - c) / static_cast<float> (h));
        h = static_cast<int> (static_cast<double> (c) / m);
        entries[count++] = { m, h };
        if (m > static_cast<double> (c) / 2.0 || h < 1)
            break;
    }
}
} // namespace fondline
