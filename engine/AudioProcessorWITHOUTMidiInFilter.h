#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The processor base that declares the MIDI-in filter and lets everything
    through; the MIDI effect derives from it. */
class AudioProcessorWITHOUTMidiInFilter : public juce::AudioProcessor
{
public:
    using juce::AudioProcessor::AudioProcessor;

    /** True when one raw message (status byte first) passes the filter. */
    virtual bool IsOkWithMidiInChannelSelectedAndNoteLimits (const uint8_t* data, int numBytes) const;

    bool IsOkWithMidiInChannelSelectedAndNoteLimits (const juce::MidiMessage& message) const
    {
        return IsOkWithMidiInChannelSelectedAndNoteLimits (message.getRawData(), message.getRawDataSize());
    }

    /** Removes from the buffer every event that does not pass. */
    virtual void FilterByMidiChannelAndNoteLimits (juce::MidiBuffer& buffer);
};
