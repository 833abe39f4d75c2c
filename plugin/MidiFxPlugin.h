#pragma once

#include "midifx/FondlineAudioProcessor.h"
#include "ui/MidiFxFondlineEditor.h"

/** The processor the MIDI-effect plug-in instantiates: the MIDI-effect
    processor with its editor. */
namespace MidiFx
{
class FondlineAudioProcessorWithEditor : public FondlineAudioProcessor
{
public:
    using FondlineAudioProcessor::FondlineAudioProcessor;

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return new FondlineEditor (*this); }
};
} // namespace MidiFx
