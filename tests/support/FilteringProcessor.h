#pragma once

#include "StubbedProcessor.h"

#include "engine/AudioProcessorWITHMidiInFilter.h"

/** The MIDI-in filter base with the rest of an AudioProcessor stubbed out. */
struct FilteringProcessor : StubbedProcessor<AudioProcessorWITHMidiInFilter>
{
    FilteringProcessor() : StubbedProcessor (juce::AudioProcessor::BusesProperties()) {}
    void prepareToPlay (double, int) override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    bool acceptsMidi() const override { return true; }
};
