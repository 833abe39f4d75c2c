#pragma once

#include "OutputFile.h"
#include "TempoMap.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

namespace fondline
{
/** What a musician played, read from a Standard MIDI File (type 0 or 1).

    Every channel and system-exclusive event of every track, merged in time
    order; events on the same tick keep their order (track by track, then
    file order, so a zero-length note stays on-then-off). Meta events stay
    out of the performance; tempo and time signatures are kept for writing.
*/
class MidiPerformance
{
public:
    struct Event
    {
        double seconds;
        juce::MidiMessage message;
    };

    /** Reads a file (a regular file of at most 16 MB); on failure returns
        nothing and sets error to the reason. */
    static std::optional<MidiPerformance> read (const juce::File& file, juce::String& error);

    /** Reads file contents; on failure returns nothing and sets error. */
    static std::optional<MidiPerformance> parse (const void* data, size_t numBytes, juce::String& error);

    /** The sample position of an event time: seconds x rate, halves away from zero. */
    static int64_t samplePosition (double seconds, double sampleRate);

    std::vector<Event> events;
    short timeFormat = 960;
    juce::MidiMessageSequence tempoAndTimeSignatures; ///< in ticks
    TempoMap tempoMap { 960, {} };

    /** Performances longer than this are refused as implausible. */
    static constexpr double maxSeconds = 24.0 * 3600.0;
};

/** Writes generated MIDI as a type-1 file with the performance's division:
    track 0 its tempo and time signatures, track 1 the events in order, each
    at the tick nearest to its time, then a note-off (0x8n, velocity 0) for
    each note still sounding, at the performance's end (its last event, or
    the last generated event if that is later). The file goes into the output's
    temporary file; committing it is left to the caller, so that a run can
    commit several files together and a failure leaves nothing behind. */
bool writeMidiOutput (OutputFile& output, const MidiPerformance& performance,
                      const std::vector<MidiPerformance::Event>& events, juce::String& error);
} // namespace fondline
