#pragma once

#include "tests/support/MidiEvents.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <utility>
#include <vector>

namespace fondline
{
/** Drives a processor the way a host or the application's player does:
    prepared at a device rate, blocks of 512 samples, MIDI in, the block's
    MIDI out as text. */
template <typename Processor> struct ProcessorHarness
{
    struct Timed
    {
        int position;
        juce::MidiMessage message;
    };

    static constexpr int blockSize = 512;

    /** Constructs the processor from arguments and prepares it at rate. */
    template <typename... Arguments>
    explicit ProcessorHarness (double rate, Arguments&&... arguments)
        : processor (std::forward<Arguments> (arguments)...)
    {
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
        midi.ensureSize (32768);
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

    float peak() const { return audio.getMagnitude (0, 0, blockSize); }

    Processor processor;
    juce::AudioBuffer<float> audio { 2, blockSize };
    juce::MidiBuffer midi;
};

using Lines = std::vector<std::string>;
} // namespace fondline
