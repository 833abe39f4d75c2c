#pragma once

#include "synth/EquasynAudioProcessor.h"

#include <initializer_list>

namespace fondline
{
/** The synthesizer for the wave-table tests: WAVE slots created directly,
    without a formula that uses them. */
class WaveTestSynth : public EquasynAudioProcessor
{
public:
    /** Creates WAVE slot (1..9) with the given points and builds its tables. */
    DrawnCurve& makeWave (int n, std::initializer_list<CurvePoint> points = {})
    {
        const int slot = n - 1;
        auto& curves = patch.curves;
        curves.waveCurves[slot] = DrawnCurve::createWave (n);
        if (points.size() > 0)
            curves.waveCurves[slot]->setPoints (points.begin(), points.size());
        if (! curves.waveTables[slot].isAllocated())
            curves.waveTables[slot].allocate (curves.waveTableBuilder.getBandCount());
        curves.updateWaveForm (curves.waveCurves[slot].get());
        return *curves.waveCurves[slot];
    }
};
} // namespace fondline
