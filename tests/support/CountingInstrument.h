#pragma once

#include "tests/support/NoteLedger.h"
#include "tests/support/StubbedProcessor.h"

namespace fondline
{
/** A hosted instrument that sounds nothing and keeps a ledger of the notes
    it is handed, to show whether every note it was sent has ended. */
class CountingInstrument : public StubbedProcessor<juce::AudioPluginInstance>
{
public:
    CountingInstrument()
        : StubbedProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        ledger.take (midi);
        buffer.clear();
    }
    using juce::AudioPluginInstance::processBlock;

    const juce::String getName() const override { return "counting instrument"; }
    void prepareToPlay (double, int) override {}
    bool acceptsMidi() const override { return true; }
    void fillInPluginDescription (juce::PluginDescription& description) const override
    {
        description.name = "counting instrument";
        description.isInstrument = true;
    }

    NoteLedger ledger;
};
} // namespace fondline
