#pragma once

#include <juce_core/juce_core.h>

namespace fondline
{
/** `fondline-cli render`: runs the standalone's bass processor over a MIDI
    file and writes the bass line as a stereo 32-bit float WAV file (and, on
    request, as MIDI). Returns the exit status. */
int runRenderCommand (const juce::StringArray& args);
} // namespace fondline
