#pragma once

#include <juce_core/juce_core.h>

/** `fondline-cli fx`: runs the MIDI effect over a MIDI file and writes the
    bass line it returns. Returns the exit status. */
int runFxCommand (const juce::StringArray& args);
