#pragma once

#include "engine/FondlineAudioProcessorWithEditor.h"
#include "tests/support/MidiEvents.h"

#include <string>
#include <vector>

/** Drives the standalone's bass processor the way the application's player
    does: prepared at a device rate, blocks of 512 samples, MIDI in, the
    block's MIDI out as text. */
struct BassProcessorHarness
{
    struct Timed
    {
        int position;
        juce::MidiMessage message;
    };

    static constexpr int blockSize = 512;

    explicit BassProcessorHarness (int tone, double rate = 44100.0, const juce::String& patch = {})
        : processor (true, true, patch, tone, 0, 40, nullptr, false)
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

    float peak() const { return audio.getMagnitude (0, 0, blockSize); }

    FondlineAudioProcessorWithEditor processor;
    juce::AudioBuffer<float> audio { 2, blockSize };
    juce::MidiBuffer midi;
};

using Lines = std::vector<std::string>;
