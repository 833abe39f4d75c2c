#include "synth/curves/PatchCurves.h"

namespace fondline
{
void PatchCurves::updateWaveForm (DrawnCurve* curve)
{
    for (int n = 0; n < numIndexed; ++n)
        if (curve != nullptr && waveCurves[n].get() == curve)
            waveTableBuilder.build (waveTables[n], *curve);
}

void PatchCurves::prepareWaveTables (double hostRate, float internalRate)
{
    // The old tables go first, so that the two sets never exist at once.
    for (auto& tables : waveTables)
        tables.release();

    waveTableBuilder.prepare (hostRate, internalRate);

    for (int n = 0; n < numIndexed; ++n)
    {
        waveTables[n].allocate (waveTableBuilder.getBandCount());
        if (waveCurves[n] != nullptr)
            waveTableBuilder.build (waveTables[n], *waveCurves[n]);
    }
}
} // namespace fondline
