/*
 * Runs the MIDI effect over a MIDI file from the command line. runFxCommand parses the options,
 * checks that no output names an input or another output, reads the performance and checks that it
 * fits the run. It then hands the performance to runMidiEffect, which drives a fresh
 * MidiFxProcessor through BlockRunner and collects its MIDI output with times in seconds. The bass
 * line goes into a temporary MIDI file. When asked, the played keys and the bass line are also
 * drawn into a temporary PNG. The targets are replaced only after every file has been written,
 * MIDI first.
 */
#include "FxCommand.h"

#include "PianoRoll.h"
#include "PngOutput.h"

#include "midifx/MidiFxProcessor.h"

#include <iostream>
#include <optional>

namespace fondline
{
namespace
{
const CommandErrors errors { "fx" };

const char* const usage = "usage: fondline-cli fx IN.mid OUT.mid [options]\n"
                          "\n"
                          "Runs the MIDI effect over IN.mid and writes the bass line it returns to OUT.mid.\n"
                          "\n"
                          "options:\n"
                          "  --octave N        the bass lies N octaves below the lowest key, 1..5 (default 1)\n"
                          "  --lowest NAME     lowest bass note, B-1 C0 C#0 ... F1 (default E0)\n"
                          "  --do-not-release  keep the last bass note sounding until the next one (default off)\n"
                          "  --rate HZ         sample rate of the run, 8000..768000 (default 44100)\n"
                          "  --block N         block length in samples, 1..65536 (default 512)\n"
                          "  --picture OUT.png also draw the played keys with the bass line under them,\n"
                          "                    as a piano roll (default none)\n"
                          "  --help            show this text\n";

} // namespace

int runFxCommand (const juce::StringArray& args)
{
    CommandLine line (args, { { "--help", false },
                              { "--octave", true },
                              { "--lowest", true },
                              { "--do-not-release", false },
                              { "--rate", true },
                              { "--block", true },
                              { "--picture", true } });

    if (line.has ("--help"))
    {
        std::cout << usage;
        return 0;
    }

    // Errors from these option reads are kept in line and surface together at the failed() check
    // below.
    const auto options = BassLineOptions::parse (line);
    BlockRunner::Settings run;
    run.sampleRate = line.intValue ("--rate", 44100, 8000, 768000);
    run.blockSize = line.intValue ("--block", 512, 1, 65536);
    run.tailSeconds = 1.0;

    // The file count is checked only when the options parsed, so the first error stays the one
    // reported.
    if (! line.failed() && line.positionals().size() != 2)
        line.fail (line.positionals().size() < 2 ? "missing IN.mid or OUT.mid" : "too many arguments");

    if (line.failed())
        return errors.usage (line.error());

    const auto input = FileArgument::of (line.positionals()[0]);
    const auto target = FileArgument::of (line.positionals()[1]);
    // The picture joins the targets so that it too is refused when it names the input or OUT.mid.
    std::vector<FileArgument> targets { target };
    if (line.has ("--picture"))
        targets.push_back (FileArgument::of (line.value ("--picture")));
    if (const int status = checkOutputFiles (errors, { input }, targets); status != 0)
        return status;

    juce::String error;
    const auto performance = MidiPerformance::read (input.file, error);
    if (! performance)
        return errors.work (input.argument, error);

    if (! BlockRunner::fits (*performance, run, error))
        return errors.work (input.argument, error);

    const auto bassLine = runMidiEffect (*performance, options, run);

    // Each OutputFile writes to a temporary file beside its target; on any early return its
    // destructor deletes that file.
    OutputFile output (target.file);
    if (! writeMidiOutput (output, *performance, bassLine, error))
        return errors.work (target.argument, error);

    // Held in an optional so that a picture temporary exists only when --picture was given.
    std::optional<OutputFile> picture;
    if (targets.size() > 1)
    {
        picture.emplace (targets[1].file);
        if (! writePng (*picture, drawPianoRoll (performance->events, bassLine), error))
            return errors.work (targets[1].argument, error);
    }

    // MIDI is committed first; if that fails, the picture's temporary is still discarded when
    // picture goes out of scope.
    if (! output.commit (error))
        return errors.work (target.argument, error);
    if (picture && ! picture->commit (error))
        return errors.work (targets[1].argument, error);

    std::cout << "wrote " << target.file.getFullPathName() << ": " << describeBassLine (bassLine) << std::endl;
    return 0;
}

// A fresh processor takes the saved options before the run. Each block's output MIDI is timed as
// (block start + sample position) / rate: a message at position 68 of the block starting at 44032,
// at 44100 Hz, lands at 1.0 s. The audio buffer is not read.
std::vector<MidiPerformance::Event> runMidiEffect (const MidiPerformance& performance, const BassLineOptions& options,
                                                   const BlockRunner::Settings& run)
{
    MidiFxProcessor processor;
    options.restoreInto (processor);

    std::vector<MidiPerformance::Event> bassLine;
    BlockRunner::run (
        processor, performance, run,
        [&] (int64_t blockStart, const juce::AudioBuffer<float>&, const juce::MidiBuffer& midi)
        {
            for (const auto event : midi)
                bassLine.push_back (
                    { static_cast<double> (blockStart + event.samplePosition) / run.sampleRate, event.getMessage() });
        });
    return bassLine;
}

// JUCE's isNoteOn() is false for a note-on of velocity 0, so such an event counts among the events
// but not among the bass notes.
juce::String describeBassLine (const std::vector<MidiPerformance::Event>& bassLine)
{
    int noteOns = 0;
    for (const auto& event : bassLine)
        noteOns += event.message.isNoteOn() ? 1 : 0;
    return juce::String (static_cast<int> (bassLine.size())) + " events, " + juce::String (noteOns) + " bass notes";
}
} // namespace fondline
