#include "synth/EquasynAudioProcessor.h"

EquasynAudioProcessor::EquasynAudioProcessor()
{
    fillNoteFrequencies();

    for (auto* field : { &waveForm, &filterFrequency, &filterResonance })
        changeFormula (*field, -1, {}, {});
}

EquasynAudioProcessor::~EquasynAudioProcessor() = default;

//==============================================================================
void EquasynAudioProcessor::updateWaveForm (DrawnCurve* curve)
{
    for (int n = 0; n < numIndexed; ++n)
        if (curve != nullptr && waveCurves[n].get() == curve)
            updateWaveForm (waveTables[n], *curve);
}

void EquasynAudioProcessor::clearWav()
{
    for (auto& tables : waveTables)
        tables.release();
}

void EquasynAudioProcessor::buildWav()
{
    for (int n = 0; n < numIndexed; ++n)
    {
        waveTables[n].allocate (getBandCount());
        if (waveCurves[n] != nullptr)
            updateWaveForm (waveTables[n], *waveCurves[n]);
    }
}
