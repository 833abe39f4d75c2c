#pragma once

#include "synth/curves/DrawnCurve.h"
#include "synth/curves/WaveTableBuilder.h"
#include "synth/curves/WaveTableSet.h"

#include <algorithm>
#include <memory>

namespace fondline
{
/** The drawn curves of a patch, nine of each kind: the waves (WAVEn) with
    their band-limited tables, the transfer functions (Gn), and the envelopes
    (ENVn) with their release curves. Each curve exists while a formula of
    the patch uses it.
*/
class PatchCurves
{
public:
    static constexpr int numIndexed = 9;

    /** The value of WAVE slot + 1 at phase x (0 while the wave does not exist). */
    double wavForm (double x, int slot, double& previousPhase, int& band) const noexcept
    {
        const DrawnCurve* curve = waveCurves[slot].get();
        return curve != nullptr ? waveTableBuilder.read (&waveTables[slot], *curve, x, previousPhase, band) : 0.0;
    }

    /** wavForm over a block: out[i] for the phases x[i], i < n. */
    void wavFormBlock (const double* x, double* out, int n, int slot, double& previousPhase, int& band) const noexcept
    {
        if (const DrawnCurve* curve = waveCurves[slot].get())
            waveTableBuilder.readBlock (&waveTables[slot], *curve, x, out, n, previousPhase, band);
        else
            std::fill (out, out + n, 0.0);
    }

    /** Rebuilds the tables of the WAVE slot holding curve (none: nothing). */
    void updateWaveForm (DrawnCurve* curve);

    /** Lays out the band ladder for the rates and rebuilds every existing
        wave's tables for it. */
    void prepareWaveTables (double hostRate, float internalRate);

    std::unique_ptr<DrawnCurve> waveCurves[numIndexed];
    std::unique_ptr<DrawnCurve> transferCurves[numIndexed];
    std::unique_ptr<DrawnCurve> envelopeCurves[numIndexed];
    std::unique_ptr<DrawnCurve> releaseCurves[numIndexed];
    WaveTableSet waveTables[numIndexed];
    WaveTableBuilder waveTableBuilder;
};
} // namespace fondline
