#pragma once

#include "bass/BassProcessor.h"
#include "ui/BassEditor.h"

namespace fondline
{
/** The processor the standalone application creates: the bass processor with
    its editor.

    In the application every incoming message has already passed the MIDI-in
    filter in the player, on the channel it arrived on, before being moved to
    channel 1; testing the block again would test channel 1 instead, and would
    drop the settings-change burst the block starts with. So the block is
    taken as it comes. */
class StandaloneBassProcessor : public BassProcessor
{
public:
    using BassProcessor::BassProcessor;

    /** Plays the block with the messages that arrived at the JACK input in
        the same cycle, at their frames. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override
    {
        if (jackBlockMidi != nullptr && ! jackBlockMidi->isEmpty())
            midiMessages.addEvents (*jackBlockMidi, 0, buffer.getNumSamples(), 0);
        BassProcessor::processBlock (buffer, midiMessages);
    }
    using BassProcessor::processBlock;

    /** The JACK input's messages of the current cycle, already filtered and
        on channel 1 (the application's JackMidiInput); none without. Read on
        the audio thread, which is JACK's process thread when they exist. */
    const juce::MidiBuffer* jackBlockMidi = nullptr;

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return new BassEditor (*this); }

private:
    bool filtersEachBlock() const noexcept override { return false; }
};
} // namespace fondline
