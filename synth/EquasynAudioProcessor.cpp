#include "synth/EquasynAudioProcessor.h"

EquasynAudioProcessor::BusesProperties EquasynAudioProcessor::defaultBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), false)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), false);
}

EquasynAudioProcessor::EquasynAudioProcessor()
    : AudioProcessorWITHMidiInFilter (defaultBuses()), FormulaContext (currentVoice)
{
    fillNoteFrequencies();
}

EquasynAudioProcessor::~EquasynAudioProcessor() = default;

bool EquasynAudioProcessor::readExpression (int n, const double*& values, int& flags) const noexcept
{
    return patch.readExpression (n, values, flags);
}

const double* EquasynAudioProcessor::timeBuffer (int slot, bool noteTime) const noexcept
{
    const double* mono = noteTime ? buffers.noteTimeMono : buffers.voiceTimeMono;
    switch (patch.polyMode)
    {
        case SynthPatch::monophonicMode:
            return mono;
        case SynthPatch::polyphonicMode:
            return buffers.noteTimePoly;
        case SynthPatch::monoPolyphonicMode:
            return (slotHandOver || slot != renderSlotSelector) ? buffers.noteTimePoly : mono;
        default:
            return nullptr;
    }
}
