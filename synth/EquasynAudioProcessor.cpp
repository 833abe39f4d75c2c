#include "synth/EquasynAudioProcessor.h"

EquasynAudioProcessor::BusesProperties EquasynAudioProcessor::defaultBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), false)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), false);
}

EquasynAudioProcessor::EquasynAudioProcessor() : juce::AudioProcessor (defaultBuses()), FormulaContext (currentVoice)
{
    fillNoteFrequencies();

    for (auto* field : { &waveForm, &filterFrequency, &filterResonance })
        changeFormula (*field, -1, {}, {});
}

EquasynAudioProcessor::~EquasynAudioProcessor() = default;

bool EquasynAudioProcessor::readExpression (int n, const double*& values, int& flags) const noexcept
{
    const FormulaField* expression = getExpression (n);
    if (expression == nullptr || ! expression->isCompiled())
        return false;
    values = expression->compiled->root().values;
    flags = expression->compiled->resultFlags;
    return true;
}

//==============================================================================
void EquasynAudioProcessor::updateWaveForm (DrawnCurve* curve)
{
    for (int n = 0; n < numIndexed; ++n)
        if (curve != nullptr && waveCurves[n].get() == curve)
            waveTableBuilder.build (waveTables[n], *curve);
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
        waveTables[n].allocate (waveTableBuilder.getBandCount());
        if (waveCurves[n] != nullptr)
            waveTableBuilder.build (waveTables[n], *waveCurves[n]);
    }
}
