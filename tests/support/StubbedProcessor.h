#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace fondline
{
/** The parts of juce::AudioProcessor that a test or benchmark processor does
    not use, stubbed out over any processor base: no name, no tail, no
    MIDI output, no editor, one program, no state. The processor itself says
    whether it takes MIDI and what its blocks do. */
template <class Base> struct StubbedProcessor : Base
{
    using Base::Base;

    const juce::String getName() const override { return "test"; }
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace fondline
