#pragma once

#include "plugin/FondlineAudioProcessorWithEditor.h"
#include "tests/support/MidiEvents.h"

#include <string>
#include <vector>

/** Drives the MIDI effect the way a host does: prepared at 44.1 kHz, blocks
    of 512 samples, MIDI in, MIDI out as text. */
struct MidiFxHarness
{
    struct Timed
    {
        int position;
        juce::MidiMessage message;
    };

    static constexpr int blockSize = 512;

    MidiFxHarness()
    {
        processor.setRateAndBufferSizeDetails (44100.0, blockSize);
        processor.prepareToPlay (44100.0, blockSize);
    }

    /** One block; returns its MIDI output as text. */
    std::vector<std::string> block (const std::vector<Timed>& input = {})
    {
        midi.clear();
        for (const auto& event : input)
            midi.addEvent (event.message, event.position);

        audio.clear();
        processor.processBlock (audio, midi);
        return MidiEvents::describe (midi);
    }

    /** Several empty blocks (to let time pass). */
    void idle (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
            block();
    }

    MidiFx::FondlineAudioProcessorWithEditor processor;
    juce::AudioBuffer<float> audio { 2, blockSize };
    juce::MidiBuffer midi;
};

using Lines = std::vector<std::string>;
