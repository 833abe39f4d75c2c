#pragma once

#include "BassLineOptions.h"
#include "BlockRunner.h"
#include "MidiPerformance.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace fondline
{
/** `fondline-cli fx`: runs the MIDI effect over a MIDI file and writes the
    bass line it returns. Returns the exit status. */
int runFxCommand (const juce::StringArray& args);

/** The bass line: everything the MIDI effect returns for this performance
    with these settings, run block by block, each event at its time in
    seconds. */
std::vector<MidiPerformance::Event> runMidiEffect (const MidiPerformance& performance, const BassLineOptions& options,
                                                   const BlockRunner::Settings& run);

/** "N events, M bass notes" for a bass line. */
juce::String describeBassLine (const std::vector<MidiPerformance::Event>& bassLine);
} // namespace fondline
