#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace fondline
{
/** The tempo map of a Standard MIDI File: ticks to seconds and back.

    120 bpm until the first tempo event; tempo events of every track count;
    of several tempo events on one tick the last one wins. SMPTE divisions
    are linear and ignore tempo events.
*/
class TempoMap
{
public:
    /** timeFormat is the file's division word; tempoEvents are in ticks. */
    TempoMap (short timeFormat, const juce::MidiMessageSequence& tempoEvents);

    double secondsAt (double tick) const;

    /** The tick whose time is nearest to the given time (never negative). */
    int64_t nearestTick (double seconds) const;

private:
    struct Segment
    {
        double tick;
        double seconds;
        double secondsPerTick;
    };

    std::vector<Segment> segments;
};
} // namespace fondline
