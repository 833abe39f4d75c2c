/*
 * Default filter: every message passes, and a buffer is left unchanged.
 */
#include "AudioProcessorWITHOUTMidiInFilter.h"

bool AudioProcessorWITHOUTMidiInFilter::IsOkWithMidiInChannelSelectedAndNoteLimits (const uint8_t*, int) const
{
    return true;
}

void AudioProcessorWITHOUTMidiInFilter::FilterByMidiChannelAndNoteLimits (juce::MidiBuffer&) {}
