#pragma once

#include <juce_core/juce_core.h>

namespace fondline
{
/** `fondline-cli route`: replays a MIDI file through the MIDI-output router,
    its clock reading each event's millisecond, and writes what the router
    sends to the bass output and to the other-notes output as two MIDI files
    timed in milliseconds. Returns the exit status. */
int runRouteCommand (const juce::StringArray& args);
} // namespace fondline
