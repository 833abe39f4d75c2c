#pragma once

#include "AudioProcessorWITHOUTMidiInFilter.h"

/** The processor base that carries the MIDI-in channel and note-range filter
    of the standalone. The settings are public data: the application loads and
    saves them and the filter window writes them; they are stored unchecked. */
class AudioProcessorWITHMidiInFilter : public AudioProcessorWITHOUTMidiInFilter
{
public:
    explicit AudioProcessorWITHMidiInFilter (const BusesProperties& buses);

    using AudioProcessorWITHOUTMidiInFilter::IsOkWithMidiInChannelSelectedAndNoteLimits;
    bool IsOkWithMidiInChannelSelectedAndNoteLimits (const uint8_t* data, int numBytes) const override;

    /** Keeps the accepted events in order. The rejected ones are dropped by
        exchanging storage with a kept scratch buffer, so steady operation
        allocates nothing. */
    void FilterByMidiChannelAndNoteLimits (juce::MidiBuffer& buffer) override;

    std::atomic<bool> filterMidiChannel { false };
    std::atomic<int> midiChannel { 1 };
    std::atomic<bool> filterMidiRange { false };
    std::atomic<int> rangeHighestNote { 127 };
    std::atomic<int> rangeLowestNote { 0 };

private:
    juce::MidiBuffer accepted;
};
