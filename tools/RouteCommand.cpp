/*
 * Replays a MIDI file through a MidiOutRouter and records what the router sends to its bass and
 * other-notes outputs. Options are parsed into a BassProcessor's input filter and into two channel
 * numbers. The router is then fed each input event, after the ReplayClock has been set to that
 * event's millisecond. Two RecordingOutput devices append each message they are sent, stamped with
 * that clock value, to their own vector. After the replay, notes still sounding get note-offs, and
 * each vector is written to a temporary file as a type-0 MIDI file whose ticks are milliseconds.
 * Neither temporary replaces its target until both have been written.
 */
#include "RouteCommand.h"

#include "BassLineOptions.h"
#include "MidiPerformance.h"
#include "OutputFile.h"
#include "SoundingNotes.h"

#include "bass/BassProcessor.h"
#include "midiout/MidiOutRouter.h"

#include <cmath>
#include <iostream>
#include <limits>

namespace fondline
{
namespace
{
const CommandErrors errors { "route" };

const char* const usage =
    "usage: fondline-cli route IN.mid BASS.mid OTHER.mid [options]\n"
    "\n"
    "Replays IN.mid through the MIDI-output router, as the application routes its MIDI inputs\n"
    "when the tone is MIDI output, and writes what it sends to the bass output to BASS.mid and\n"
    "what it sends to the other-notes output to OTHER.mid (one tick is one millisecond).\n"
    "\n"
    "options:\n"
    "  --octave N          the bass lies N octaves below the lowest key, 1..5 (default 1)\n"
    "  --lowest NAME       lowest bass note, B-1 C0 C#0 ... F1 (default E0)\n"
    "  --do-not-release    keep the last bass note sounding until the next one (default off)\n"
    "  --bass-channel C    channel of the bass output, any integer, clamped to 1..16 (default 1)\n"
    "  --other-channel C   channel of the other-notes output, any integer, clamped to 1..16 (default 1)\n"
    "  --filter-channel C  only messages on channel C, 1..16, reach the router (default: all)\n"
    "  --range LOW-HIGH    only notes LOW..HIGH, 0..127, reach the router (default: all)\n"
    "  --help              show this text\n";

// A message one output received, paired with the replay millisecond at which it was sent.
struct TimedMessage
{
    uint32_t ms;
    juce::MidiMessage message;
};

/** The router's clock during a replay: the millisecond of the event being handed over. */
struct ReplayClock final : MillisecondClock
{
    // The replay loop sets this before handing over each event. The router reads it through now(),
    // so everything it sends while handling one event carries that event's millisecond.
    uint32_t ms = 0;
    uint32_t now() const noexcept override { return ms; }
};

/** An output device that keeps what it is sent, at the replay's millisecond. */
struct RecordingOutput final : MidiOutputDevice
{
    // Holds references to the clock and the vector, so both must outlive the device; in
    // runRouteCommand they are declared before the outputs that hold these devices.
    RecordingOutput (const ReplayClock& replayClock, std::vector<TimedMessage>& sink)
        : clock (replayClock), messages (sink)
    {
    }

    // The stamp comes from the clock at send time, not from the message's own timestamp.
    void sendMessageNow (const juce::MidiMessage& message) override { messages.push_back ({ clock.ms, message }); }

    const ReplayClock& clock;
    std::vector<TimedMessage>& messages;
};

/** A channel option: any integer, saturated to the int range (the router
    clamps it); a text that is not an integer sets the error. */
int channelOption (CommandLine& line, const char* name)
{
    // An absent option gives channel 1, the default the usage text names.
    if (! line.has (name))
        return 1;

    const auto text = line.value (name).trim();
    // One leading sign is removed before the digit check: "-3" checks "3", but "--3" leaves "-3"
    // and is refused.
    const auto digits = text.startsWithChar ('-') || text.startsWithChar ('+') ? text.substring (1) : text;
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789"))
    {
        line.fail (juce::String (name) + " must be an integer (got \"" + line.value (name) + "\")");
        return 1;
    }

    const bool negative = text.startsWithChar ('-');
    // Leading zeros are dropped so that a long "0000000000005" still parses as 5. No int has more
    // than 10 digits, so 11 or more saturate without parsing. Up to 10 digits fit in int64, and
    // the clamp saturates, e.g. "9999999999" gives INT_MAX.
    const auto significant = digits.trimCharactersAtStart ("0");
    if (significant.length() > 10)
        return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();

    const auto value = significant.getLargeIntValue() * (negative ? -1 : 1);
    return static_cast<int> (
        std::clamp<juce::int64> (value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

/** --range LOW-HIGH with 0 <= LOW <= HIGH <= 127; false when absent. */
bool rangeOption (CommandLine& line, int& low, int& high)
{
    // When absent, low and high keep the caller's defaults of 0 and 127.
    if (! line.has ("--range"))
        return false;

    const auto text = line.value ("--range").trim();
    // Splits at the first '-': "36-60" gives "36" and "60", while "-5" gives an empty LOW that
    // isNumber refuses.
    const auto lowText = text.upToFirstOccurrenceOf ("-", false, false);
    const auto highText = text.fromFirstOccurrenceOf ("-", false, false);
    const auto isNumber = [] (const juce::String& s)
    { return s.isNotEmpty() && s.length() <= 3 && s.containsOnly ("0123456789"); };

    // Both bounds are written before validation and true is returned even on failure, so the
    // caller must check line.failed() before using them.
    low = lowText.getIntValue();
    high = highText.getIntValue();
    // isNumber allows no sign and at most three digits, so LOW is at least 0. The other tests
    // refuse, for example, "36-200" and "60-36".
    if (! text.containsChar ('-') || ! isNumber (lowText) || ! isNumber (highText) || high > 127 || low > high)
        line.fail ("--range must be LOW-HIGH with 0 <= LOW <= HIGH <= 127 (got \"" + line.value ("--range") + "\")");
    return true;
}

/** One output as a type-0 file: division 500 and a tempo of 500000 us per
    quarter note, so that a tick is a millisecond. */
bool writeRouteFile (OutputFile& output, const std::vector<TimedMessage>& messages, juce::String& error)
{
    // 500 ticks per quarter at 500000 µs per quarter make a tick 1000 µs, so each message's
    // millisecond is used directly as its tick.
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000));
    for (const auto& timed : messages)
    {
        juce::MidiMessage message (timed.message);
        // The copy is restamped, so the recorded message keeps its own timestamp.
        message.setTimeStamp (static_cast<double> (timed.ms));
        track.addEvent (message);
    }

    juce::MidiFile file;
    file.setTicksPerQuarterNote (500);
    file.addTrack (track);

    // The temporary lies beside the target, so a missing folder is reported before any writing.
    if (! output.getTarget().getParentDirectory().isDirectory())
    {
        error = "the folder does not exist";
        return false;
    }

    juce::FileOutputStream stream (output.getTemporary());
    // The comma expression flushes before reading the status, so a failing buffered write is
    // caught. The 0 asks for a type-0 file.
    if (! stream.openedOk() || ! file.writeTo (stream, 0) || (stream.flush(), stream.getStatus().failed()))
    {
        error = "cannot write the file";
        return false;
    }
    return true;
}

// JUCE's isNoteOn() is false for velocity 0, so a velocity-0 note-on is not counted as a note.
int countNoteOns (const std::vector<TimedMessage>& messages)
{
    int count = 0;
    for (const auto& timed : messages)
        count += timed.message.isNoteOn() ? 1 : 0;
    return count;
}
} // namespace

int runRouteCommand (const juce::StringArray& args)
{
    // The flag beside each option says whether it takes a value.
    CommandLine line (args, { { "--help", false },
                              { "--octave", true },
                              { "--lowest", true },
                              { "--do-not-release", false },
                              { "--bass-channel", true },
                              { "--other-channel", true },
                              { "--filter-channel", true },
                              { "--range", true } });

    // --help is answered before any option is checked, so it succeeds even beside bad options.
    if (line.has ("--help"))
    {
        std::cout << usage;
        return 0;
    }

    // All options are parsed before the single failure check below; a parser records a problem
    // through line.fail instead of returning early.
    const auto options = BassLineOptions::parse (line);
    const int bassChannelOption = channelOption (line, "--bass-channel");
    const int otherChannelOption = channelOption (line, "--other-channel");
    // A value of 0 means the option was absent, and it turns channel filtering off below.
    const int filterChannel = line.intValue ("--filter-channel", 0, 1, 16);
    int rangeLow = 0, rangeHigh = 127;
    const bool filterRange = rangeOption (line, rangeLow, rangeHigh);

    // The argument count is checked only when the options parsed cleanly, so an option error is
    // the one reported.
    if (! line.failed() && line.positionals().size() != 3)
        line.fail (line.positionals().size() < 3 ? "missing IN.mid, BASS.mid or OTHER.mid" : "too many arguments");

    if (line.failed())
        return errors.usage (line.error());

    // BASS.mid and OTHER.mid are two different files, neither the input.
    const auto input = FileArgument::of (line.positionals()[0]);
    const auto bass = FileArgument::of (line.positionals()[1]);
    const auto other = FileArgument::of (line.positionals()[2]);
    // A nonzero result is already the exit status for the refusal.
    if (const int refused = checkOutputFiles (errors, { input }, { bass, other }); refused != 0)
        return refused;
    const juce::File& bassFile = bass.file;
    const juce::File& otherFile = other.file;

    juce::String error;
    // An empty result means the file could not be read; the reason is then in error.
    const auto performance = MidiPerformance::read (input.file, error);
    if (! performance)
        return errors.work (line.positionals()[0], error);

    // The application's set-up with the tone on MIDI output, both outputs
    // open, and the standalone's processor supplying settings and filter.
    BassProcessor processor (true, true, {}, Tone::midiOutput, options.octaveTranspose, options.lowestNote, nullptr,
                             options.doNotRelease);
    // The range bounds are copied even when range filtering is off; they then stay at 0 and 127.
    processor.midiInFilter.filterMidiChannel = filterChannel != 0;
    processor.midiInFilter.midiChannel = filterChannel;
    processor.midiInFilter.filterMidiRange = filterRange;
    processor.midiInFilter.rangeLowestNote = rangeLow;
    processor.midiInFilter.rangeHighestNote = rangeHigh;

    ReplayClock clock;
    std::vector<TimedMessage> bassLine, otherNotes;
    MidiOutputSlots outputs;
    outputs.bass = std::make_unique<RecordingOutput> (clock, bassLine);
    outputs.otherNotes = std::make_unique<RecordingOutput> (clock, otherNotes);
    // The router takes the channels as atomics. The values are passed as given, and the router
    // does the clamping to 1..16.
    const std::atomic<int> bassChannel { bassChannelOption }, otherNotesChannel { otherChannelOption };

    // The lambda captures processor by reference, so the router reads its current settings each
    // time it asks.
    MidiOutRouter router (
        outputs, bassChannel, otherNotesChannel, [&processor] { return processor.currentSettings(); },
        &processor.midiInFilter, clock);

    for (const auto& event : performance->events)
    {
        // Seconds are rounded to the nearest millisecond: 1.2344 s gives 1234 and 1.2346 s gives
        // 1235. Events that round to the same millisecond keep their file order.
        clock.ms = static_cast<uint32_t> (std::llround (event.seconds * 1000.0));
        router.handleIncomingMidiMessage (nullptr, event.message);
    }

    // What still sounds on either output when the file ends (a bass kept by
    // "do not release", keys never released) ends with its last event.
    for (auto* messages : { &bassLine, &otherNotes })
    {
        // A fresh tracker for each output. Its note-offs are stamped with the last event's
        // millisecond, or 0 when the file has no events.
        SoundingNotes sounding;
        for (const auto& timed : *messages)
            sounding.hear (timed.message);
        for (const auto& noteOff : sounding.noteOffs())
            messages->push_back ({ clock.ms, noteOff });
    }

    OutputFile bassOutput (bassFile), otherOutput (otherFile);
    // Both files are written before either is committed, so a write failure leaves both targets
    // untouched.
    if (! writeRouteFile (bassOutput, bassLine, error))
        return errors.work (line.positionals()[1], error);
    if (! writeRouteFile (otherOutput, otherNotes, error))
        return errors.work (line.positionals()[2], error);

    if (! bassOutput.commit (error))
        return errors.work (line.positionals()[1], error);
    if (! otherOutput.commit (error))
    {
        bassFile.deleteFile(); // a failed run leaves neither file
        return errors.work (line.positionals()[2], error);
    }

    // The message counts include the closing note-offs added above.
    std::cout << "wrote " << bassFile.getFullPathName() << ": " << bassLine.size() << " messages, "
              << countNoteOns (bassLine) << " bass notes; " << otherFile.getFullPathName() << ": " << otherNotes.size()
              << " messages, " << countNoteOns (otherNotes) << " notes" << std::endl;
    return 0;
}
} // namespace fondline
