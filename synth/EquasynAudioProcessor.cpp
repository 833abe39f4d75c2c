#include "EquasynAudioProcessor.h"

EquasynAudioProcessor::EquasynAudioProcessor()
{
    for (auto* field : { &waveForm, &filterFrequency, &filterResonance })
        changeFormula (*field, -1, {}, {});
}

EquasynAudioProcessor::~EquasynAudioProcessor() = default;

//==============================================================================
void EquasynAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock scopedLock (*this);

    ZAWAudioProcessor::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
    internalBlockLength = previousInternalBlockLength = getInternalBlockSize();

    buffers.allocate (getInternalBlockSize(), sliderValues);
    setBlocks (getInternalBlockSize());
}

void EquasynAudioProcessor::releaseResources()
{
    const juce::ScopedLock scopedLock (*this);

    buffers.release();
    setBlocks (-1); // the nodes that read processor buffers now read nothing
}

void EquasynAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    buffer.clear();
    midi.clear();
}

//==============================================================================
void EquasynAudioProcessor::updateWaveForm (CFuncDrawer* curve)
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
