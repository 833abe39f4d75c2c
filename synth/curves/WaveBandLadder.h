#pragma once

#include <cstdint>

namespace fondline
{
/** The band ladder of the wave tables: for rising fundamental
    frequencies, the number of harmonics a drawn wave may keep.

    Entry k holds a threshold frequency and a harmonic count. A fundamental
    f reads wave table b, where b is the number of thresholds below f
    (table 0, the raw curve, below the first threshold; table k + 1 is limited
    to the harmonic count of entry k).

    Fixed storage: rebuilding and reading never allocate.
*/
class WaveBandLadder
{
public:
    struct Entry
    {
        double threshold = 0.0; ///< Hz
        int32_t harmonics = 0;
    };

    /** Never more entries than this (the real ladders have 4 to 9). */
    static constexpr int maxEntries = 32;

    /** (R x 2/13): the ceiling of the band-limited tables for internal rate R. */
    static constexpr double ceilingFactor = 0.15384615384615385;

    /** Rebuilds the ladder for a host rate and the internal rate R:
        c = R x 2/13 and top = min(host, R), both as float32; h = 1024;
        repeat m = (top - c) / h, h = int(c / m), append {m, h}, until m > c / 2.
        Rates that are not positive and finite give an empty ladder. */
    void rebuild (double hostRate, float internalRate) noexcept;

    void clear() noexcept { count = 0; }

    int size() const noexcept { return count; }
    const Entry& operator[] (int k) const noexcept { return entries[k]; }
    double threshold (int k) const noexcept { return entries[k].threshold; }
    int harmonics (int k) const noexcept { return entries[k].harmonics; }

    /** Band choice of the wave lookup, starting from the previous band so
        that it moves only a few steps per sample: up while band < limit and
        f > threshold[band], then down while band > 0 and f <= threshold[band - 1].
        limit is the number of band tables available (at most size()). */
    int choose (double frequency, int band, int limit) const noexcept
    {
        if (band > limit)
            band = limit;
        if (band < 0)
            band = 0;
        while (band < limit && frequency > entries[band].threshold)
            ++band;
        while (band > 0 && ! (frequency > entries[band - 1].threshold))
            --band;
        return band;
    }

private:
    Entry entries[maxEntries] {};
    int count = 0;
};
} // namespace fondline
