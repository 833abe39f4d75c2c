#pragma once

#include "synth/EquasynAudioProcessor.h"

#include <initializer_list>

/** The synthesizer for the wave-table tests: WAVE slots created directly,
    without a formula that uses them. */
class WaveTestSynth : public EquasynAudioProcessor
{
public:
    /** Creates WAVE slot (1..9) with the given points and builds its tables. */
    DrawnCurve& makeWave (int n, std::initializer_list<CurvePoint> points = {})
    {
        const int slot = n - 1;
        waveCurves[slot] = DrawnCurve::createWave (n);
        if (points.size() > 0)
            waveCurves[slot]->setPoints (points.begin(), points.size());
        if (! waveTables[slot].isAllocated())
            waveTables[slot].allocate (waveTableBuilder.getBandCount());
        updateWaveForm (waveCurves[slot].get());
        return *waveCurves[slot];
    }
};
