#pragma once

#include "bass/FondlineAudioProcessor.h"
#include "ui/FondlineEditor.h"

/** The processor the standalone application creates: the bass processor with
    its editor.

    In the application every incoming message has already passed the MIDI-in
    filter in the player, on the channel it arrived on, before being moved to
    channel 1; testing the block again would test channel 1 instead, and would
    drop the settings-change burst the block starts with. So the block is
    taken as it comes. */
class FondlineAudioProcessorWithEditor : public FondlineAudioProcessor
{
public:
    using FondlineAudioProcessor::FondlineAudioProcessor;

    void FilterByMidiChannelAndNoteLimits (juce::MidiBuffer&) override {}

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return new FondlineEditor (*this); }
};
