#include "RenderCommand.h"

#include "BassLineOptions.h"
#include "BlockRunner.h"
#include "CommandLine.h"
#include "FxCommand.h"
#include "MidiPerformance.h"
#include "ProgressBar.h"
#include "WavOutput.h"

#include "bass/FondlineAudioProcessor.h"
#include "hosting/ExternalInstrumentLoader.h"

#include <cstdlib>
#include <iostream>
#include <optional>

namespace
{
const CommandErrors errors { "render" };

const char* const usage = "usage: fondline-cli render IN.mid -o OUT.wav [options]\n"
                          "\n"
                          "Runs the standalone's bass processor over IN.mid and writes the bass line it plays\n"
                          "as a stereo 32-bit float WAV file.\n"
                          "\n"
                          "options:\n"
                          "  -o OUT.wav         the WAV file to write\n"
                          "  --tone NAME        the built-in tone, any patch name (default \"Heavy Bass Guitar\";\n"
                          "                     fondline-cli patch list shows them)\n"
                          "  --plugin ID        play the bass line through an instrument plug-in instead: a VST-2 .so\n"
                          "                     file, a VST3 bundle or an LV2 plugin URI (default none)\n"
                          "  --octave N         the bass lies N octaves below the lowest key, 1..5 (default 1)\n"
                          "  --lowest NAME      lowest bass note, B-1 C0 C#0 ... F1 (default E0)\n"
                          "  --do-not-release   keep the last bass note sounding until the next one (default off)\n"
                          "  --volume G         the processor's volume, 0..1 (default 1)\n"
                          "  --rate HZ          sample rate, 8000..768000 (default 44100)\n"
                          "  --block N          block length in samples, 1..65536 (default 512)\n"
                          "  --tail S           seconds rendered after the last event, 0..3600 (default 3)\n"
                          "  --bass-midi OUT.mid\n"
                          "                     also write the bass line as MIDI, as fx does (default none)\n"
                          "  --help             show this text\n";

/** Keeps JUCE's plug-in hosting from writing its progress ("Attempting to
    load VST: ...") to stderr, which carries only this command's own lines. */
class QuietLogger : public juce::Logger
{
public:
    QuietLogger() { juce::Logger::setCurrentLogger (this); }
    ~QuietLogger() override { juce::Logger::setCurrentLogger (nullptr); }

private:
    void logMessage (const juce::String&) override {}
};

} // namespace

int runRenderCommand (const juce::StringArray& args)
{
    CommandLine line (args, { { "--help", false },
                              { "-o", true },
                              { "--tone", true },
                              { "--plugin", true },
                              { "--octave", true },
                              { "--lowest", true },
                              { "--do-not-release", false },
                              { "--volume", true },
                              { "--rate", true },
                              { "--block", true },
                              { "--tail", true },
                              { "--bass-midi", true } });

    if (line.has ("--help"))
    {
        std::cout << usage;
        return 0;
    }

    const auto options = BassLineOptions::parse (line);
    const double volume = line.doubleValue ("--volume", 1.0, 0.0, 1.0);
    BlockRunner::Settings run;
    run.sampleRate = line.doubleValue ("--rate", 44100.0, 8000.0, 768000.0);
    run.blockSize = line.intValue ("--block", 512, 1, 65536);
    run.tailSeconds = line.doubleValue ("--tail", 3.0, 0.0, 3600.0);
    run.numChannels = 2;

    if (! line.failed())
    {
        if (line.positionals().isEmpty())
            line.fail ("missing IN.mid");
        else if (line.positionals().size() > 1)
            line.fail ("too many arguments");
        else if (! line.has ("-o"))
            line.fail ("missing -o OUT.wav");
        else if (line.has ("--tone") && line.has ("--plugin"))
            line.fail ("--tone and --plugin exclude each other");
        else if (line.has ("--tone") && line.value ("--tone").isEmpty())
            line.fail ("--tone needs a patch name");
    }

    if (line.failed())
        return errors.usage (line.error());

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const juce::String inputArgument = line.positionals()[0];
    const juce::String outputArgument = line.value ("-o");
    const juce::String bassMidiArgument = line.value ("--bass-midi");

    juce::String error;
    const auto performance = MidiPerformance::read (cwd.getChildFile (inputArgument), error);
    if (! performance)
        return errors.work (inputArgument, error);

    // The tone: a built-in patch found by name as the processor's load finds
    // it, or an instrument plug-in (tone 2) with no patch.
    const bool external = line.has ("--plugin");
    const QuietLogger quietLogger;
    const juce::String toneName = line.value ("--tone", FondlineAudioProcessor::defaultPatchName);
    if (! external)
    {
        bool factory = false;
        int index = 0;
        if (! EquasynAudioProcessor::findPatch (toneName, factory, index))
            return errors.work ("--tone \"" + toneName + "\"", "no patch of that name (see fondline-cli patch list)");
    }

    // The synthesizer starts its oscillators at random phases: a fixed seed
    // makes the same command write the same file.
    std::srand (1);

    FondlineAudioProcessor processor (true, true, external ? juce::String() : toneName,
                                      external ? Tone::externalInstrument : Tone::builtInSynthesizer,
                                      options.octaveTranspose, options.lowestNote, nullptr, options.doNotRelease);
    processor.volume = volume;

    if (external)
    {
        // The instrument is created before the run and prepared with the
        // processor, as the application swaps it in while audio is stopped.
        const auto identifier = line.value ("--plugin");
        processor.externalInstance = createExternalInstrument (identifier, error);
        if (processor.externalInstance == nullptr)
            return errors.work ("--plugin", error.upToFirstOccurrenceOf ("\n", false, false).trim());
        processor.externalPluginPath = identifier;
    }

    // The bass line as MIDI, as fx writes it, goes into a temporary file
    // first; it replaces its target only when the audio is written too.
    std::optional<juce::TemporaryFile> bassMidi;
    std::vector<MidiPerformance::Event> bassLine;
    if (line.has ("--bass-midi"))
    {
        bassMidi.emplace (cwd.getChildFile (bassMidiArgument));
        bassLine = runMidiEffect (*performance, options, run);
        if (! writeMidiOutputTemporary (*bassMidi, *performance, bassLine, error))
            return errors.work (bassMidiArgument, error);
    }

    const auto target = cwd.getChildFile (outputArgument);
    WavOutput wav (target, run.sampleRate, run.numChannels);
    if (! wav.openedOk())
        return errors.work (outputArgument, wav.error());

    const double startedMs = juce::Time::getMillisecondCounterHiRes();
    ProgressBar progress (BlockRunner::totalSamples (*performance, run));
    bool written = true;

    BlockRunner::run (processor, *performance, run,
                      [&] (int64_t blockStart, const juce::AudioBuffer<float>& audio, const juce::MidiBuffer&)
                      {
                          written = written && wav.write (audio, audio.getNumSamples());
                          progress.update (blockStart + audio.getNumSamples());
                      });
    progress.finish();
    const double elapsed = (juce::Time::getMillisecondCounterHiRes() - startedMs) / 1000.0;

    if (! written || ! wav.commit())
        return errors.work (outputArgument, wav.error());

    if (bassMidi && ! bassMidi->overwriteTargetFileWithTemporary())
    {
        target.deleteFile(); // a failed run leaves no output
        return errors.work (bassMidiArgument, "cannot write the file");
    }

    if (bassMidi)
        std::cout << "wrote " << bassMidi->getTargetFile().getFullPathName() << ": " << describeBassLine (bassLine)
                  << std::endl;
    std::cout << wav.summaryLine (elapsed) << std::endl;
    return 0;
}
