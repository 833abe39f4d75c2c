#pragma once

#include "TempoMap.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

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

    /** Reads a file; on failure returns nothing and sets error to the reason. */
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
    at the tick nearest to its time. Writes a temporary file beside the
    target and renames it, so a failure leaves nothing behind. */
bool writeMidiOutputFile (const juce::File& target, const MidiPerformance& performance,
                          const std::vector<MidiPerformance::Event>& output, juce::String& error);

/** The first half of writeMidiOutputFile, for a run that commits several
    files together: writes the whole file into the temporary file beside its
    target and leaves the renaming to the caller. */
bool writeMidiOutputTemporary (const juce::TemporaryFile& temporary, const MidiPerformance& performance,
                               const std::vector<MidiPerformance::Event>& output, juce::String& error);
