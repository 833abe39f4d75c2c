#pragma once

#include "synth/curves/ComplexFft.h"
#include "synth/curves/DrawnCurve.h"
#include "synth/curves/WaveBandLadder.h"
#include "synth/curves/WaveTableSet.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace fondline
{
/** Builds and reads the band-limited tables of drawn waves: the band ladder
    of the prepared rates, the FFT that limits a curve to each band's
    harmonics, and the lookup that picks a band from the phase step.
*/
class WaveTableBuilder
{
public:
    WaveTableBuilder();
    ~WaveTableBuilder();

    /** Rebuilds the band ladder for a host rate and the internal rate R. */
    void prepare (double hostRate, float internalRate) noexcept;

    /** Rebuilds one wave table set from a curve:
        tables[0] = the curve sampled at i / 2048, tables[k + 1] = the curve
        limited to the harmonic count of band entry k, with the DC removed when
        the curve removes its mean. tables must hold getBandCount() + 1 tables
        of 2048 doubles. Does nothing when tables or curve is null. Clears the
        curve's drawing flag. Not for the audio thread (it may allocate the FFT
        on first use). */
    void build (double** tables, DrawnCurve* curve);

    /** The same for a WaveTableSet; only min(band count of the set, getBandCount())
        band tables are rebuilt. */
    void build (WaveTableSet& tables, DrawnCurve& curve);

    /** The value of the curve's wave tables at phase x. previousPhase and band
        are the per-use state of the calling node (start with 0 and 0).
        Reads the curve directly when its drawing flag is set or when the set
        has no tables. Allocates nothing. */
    inline double read (const WaveTableSet* tables, const DrawnCurve& curve, double x, double& previousPhase,
                        int& band) const noexcept;

    /** read over a block: out[i] for phases x[i], i < n (x and out may alias). */
    void readBlock (const WaveTableSet* tables, const DrawnCurve& curve, const double* x, double* out, int n,
                    double& previousPhase, int& band) const noexcept;

    /** Linear interpolation in one 2048-entry periodic table at 0 <= phase < 1
        (entry 2047 interpolates towards entry 0; phase 0 reads entry 0). */
    static inline double interpolate (const double* table, double phase) noexcept;

    /** The fractional part of x in 0 <= phase < 1 (negative x wrap upwards; a
        result of exactly 1 from a tiny negative x, and NaN, read as 0). */
    static double wrapPhase (double x) noexcept
    {
        // x - trunc(x) without a library call; from 2^52 on every double is an integer
        // (phase 0), and NaN fails the range test too.
        if (! (std::abs (x) < 4503599627370496.0))
            return 0.0;
        double phase = x - static_cast<double> (static_cast<int64_t> (x));
        if (phase < 0.0)
            phase += 1.0;
        return phase < 1.0 ? phase : 0.0;
    }

    const WaveBandLadder& getBandLadder() const noexcept { return bandLadder; }
    int getBandCount() const noexcept { return bandLadder.size(); }

    /** The highest frequency the band-limited tables keep: R x 2/13. */
    double getCeiling() const noexcept { return ceiling; }

    /** The FFT, created on first use. */
    ComplexFft& getFft();

private:
    float internalRate = 88200.0f;
    double ceiling = 88200.0 * WaveBandLadder::ceilingFactor;
    WaveBandLadder bandLadder;
    std::unique_ptr<ComplexFft> fft;
    std::vector<ComplexFft::complex> spectrum; // scratch of the rebuild
    std::vector<ComplexFft::complex> bandSpectrum;
};

//==============================================================================
inline double WaveTableBuilder::interpolate (const double* table, double phase) noexcept
{
    if (! (phase > 0.0))
        return table[0];

    const double pos = phase * WaveTableSet::tableSize;
    const int i = static_cast<int> (pos);
    const double fraction = pos - i;
    if (i >= WaveTableSet::tableSize - 1)
    {
        if (i > WaveTableSet::tableSize - 1) // a phase of 1 (excluded by wrapPhase) reads entry 0
            return table[0];
        return table[WaveTableSet::tableSize - 1] + (table[0] - table[WaveTableSet::tableSize - 1]) * fraction;
    }
    return table[i] + (table[i + 1] - table[i]) * fraction;
}

inline double WaveTableBuilder::read (const WaveTableSet* tables, const DrawnCurve& curve, double x,
                                      double& previousPhase, int& band) const noexcept
{
    const double phase = wrapPhase (x);

    if (curve.isDrawing() || tables == nullptr || ! tables->isAllocated())
        return curve.func (phase);

    double d = std::abs (phase - previousPhase);
    previousPhase = phase;
    if (d > 0.5)
        d = 1.0 - d; // a step of 0.7 counts as 0.3: the phase wrapped
    const double f = static_cast<double> (internalRate) * d;

    const int limit = tables->bandCount() < bandLadder.size() ? tables->bandCount() : bandLadder.size();
    band = bandLadder.choose (f, band, limit);
    return interpolate (tables->table (band), phase);
}
} // namespace fondline
