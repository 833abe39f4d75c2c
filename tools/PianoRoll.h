#pragma once

#include "MidiPerformance.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace fondline
{
/** A picture of a bass line under the keys that made it, to check at a glance:
    a piano roll with time to the right (a line each second) and pitch upwards
    (a line at each C, named), the played keys as blue bars and the bass line
    as orange bars, each bar brighter for a louder note. Notes without an end
    last to the end of the picture. */
juce::Image drawPianoRoll (const std::vector<MidiPerformance::Event>& played,
                           const std::vector<MidiPerformance::Event>& bassLine);
} // namespace fondline
