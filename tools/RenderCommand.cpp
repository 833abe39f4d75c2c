#include "RenderCommand.h"

#include "BassLineOptions.h"
#include "BlockRunner.h"
#include "CommandLine.h"
#include "ElfLibraryCheck.h"
#include "FxCommand.h"
#include "MidiPerformance.h"
#include "OutputFile.h"
#include "ProgressBar.h"
#include "WavOutput.h"
#include "WholePatch.h"

#include "bass/BassProcessor.h"
#include "hosting/ExternalInstrumentLoader.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

namespace fondline
{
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

/** What the command line asks render to do. */
struct RenderRequest
{
    BassLineOptions options;
    double volume = 1.0;
    BlockRunner::Settings run;
    juce::String inputArgument, outputArgument, bassMidiArgument;
    juce::String toneName; ///< the patch name, or the plug-in with external
    bool external = false;
    bool writesBassMidi = false;
};

/** Reads the command line; nothing when it asks for help or is wrong, with
    the exit status in status. */
std::optional<RenderRequest> parseRequest (const juce::StringArray& args, int& status)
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
        status = 0;
        return std::nullopt;
    }

    RenderRequest request;
    request.options = BassLineOptions::parse (line);
    request.volume = line.doubleValue ("--volume", 1.0, 0.0, 1.0);
    request.run.sampleRate = line.intValue ("--rate", 44100, 8000, 768000);
    request.run.blockSize = line.intValue ("--block", 512, 1, 65536);
    request.run.tailSeconds = line.doubleValue ("--tail", 3.0, 0.0, 3600.0);
    request.run.numChannels = 2;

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
    {
        status = errors.usage (line.error());
        return std::nullopt;
    }

    request.inputArgument = line.positionals()[0];
    request.outputArgument = line.value ("-o");
    request.bassMidiArgument = line.value ("--bass-midi");
    request.writesBassMidi = line.has ("--bass-midi");
    request.external = line.has ("--plugin");
    request.toneName =
        request.external ? line.value ("--plugin") : line.value ("--tone", BassProcessor::defaultPatchName);
    return request;
}

/** A plug-in given as a file or bundle must be a whole library: the
    system's loader maps a truncated one and the process dies on the first
    page past its end. */
bool pluginFileIsWhole (const juce::String& identifier, juce::String& reason)
{
    if (identifier.contains ("://") || identifier.contains ("urn:"))
        return true; // an LV2 URI: the host finds the library in its bundle

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (identifier);
    if (file.isDirectory() && ! identifier.endsWithIgnoreCase (".vst3"))
    {
        reason = "is a folder, not a plug-in file";
        return false;
    }

    juce::Array<juce::File> libraries;
    if (file.isDirectory())
        libraries = file.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
    else if (file.existsAsFile())
        libraries.add (file);

    for (const auto& library : libraries)
        if (! isCompleteElfLibrary (library, reason))
        {
            if (library != file)
                reason = "holds " + library.getFileName() + ", which " + reason;
            return false;
        }
    return true;
}

/** The processor with its tone: a built-in patch found by name as the
    processor's load finds it, or an instrument plug-in (tone 2) with no
    patch. Null, with the exit status, when the tone does not exist. */
std::unique_ptr<BassProcessor> createProcessor (const RenderRequest& request, int& status)
{
    bool factory = true;
    int index = 0;
    if (! request.external && ! PatchLibrary::findPatch (request.toneName, factory, index))
    {
        status =
            errors.work ("--tone \"" + request.toneName + "\"", "no patch of that name (see fondline-cli patch list)");
        return nullptr;
    }

    // The synthesizer starts its oscillators at random phases: a fixed seed
    // makes the same command write the same file.
    std::srand (1);

    const auto& options = request.options;
    auto processor =
        std::make_unique<BassProcessor> (true, true, request.external ? juce::String() : request.toneName,
                                         request.external ? Tone::externalInstrument : Tone::builtInSynthesizer,
                                         options.octaveTranspose, options.lowestNote, nullptr, options.doNotRelease);
    processor->patch.volume = request.volume;

    // A user patch is a file that may be damaged: it must load whole, as
    // patch render demands (the factory patches are checked by the tests).
    if (! request.external && ! factory)
    {
        if (juce::String reason; ! loadWholePatch (*processor, PatchLibrary::getPatchData (false, index), reason))
        {
            status = errors.work ("--tone \"" + request.toneName + "\"", reason);
            return nullptr;
        }
    }

    if (request.external)
    {
        if (juce::String reason; ! pluginFileIsWhole (request.toneName, reason))
        {
            status = errors.work ("--plugin", request.toneName.quoted() + " " + reason);
            return nullptr;
        }

        // The instrument is created before the run and prepared with the
        // processor, as the application swaps it in while audio is stopped.
        juce::String error;
        processor->externalInstance = createExternalInstrument (request.toneName, error);
        if (processor->externalInstance == nullptr)
        {
            status = errors.work ("--plugin", error.upToFirstOccurrenceOf ("\n", false, false).trim());
            return nullptr;
        }
        processor->externalPluginPath = request.toneName;
    }
    return processor;
}

/** Plays the performance into the WAV file with a progress bar; returns
    the seconds it took, or a negative value when writing failed. */
double renderAudio (BassProcessor& processor, const MidiPerformance& performance, const BlockRunner::Settings& run,
                    WavOutput& wav)
{
    const double startedMs = juce::Time::getMillisecondCounterHiRes();
    ProgressBar progress (BlockRunner::totalSamples (performance, run));
    bool written = true;

    BlockRunner::run (processor, performance, run,
                      [&] (int64_t blockStart, const juce::AudioBuffer<float>& audio, const juce::MidiBuffer&)
                      {
                          written = written && wav.write (audio, audio.getNumSamples());
                          progress.update (blockStart + audio.getNumSamples());
                      });
    progress.finish();

    if (! written)
        return -1.0;
    return (juce::Time::getMillisecondCounterHiRes() - startedMs) / 1000.0;
}
} // namespace

int runRenderCommand (const juce::StringArray& args)
{
    int status = 0;
    const auto request = parseRequest (args, status);
    if (! request)
        return status;

    const auto input = FileArgument::of (request->inputArgument);
    const auto target = FileArgument::of (request->outputArgument);
    std::vector<FileArgument> outputs { target };
    if (request->writesBassMidi)
        outputs.push_back (FileArgument::of (request->bassMidiArgument));
    if (const int refused = checkOutputFiles (errors, { input }, outputs); refused != 0)
        return refused;

    juce::String error;
    const auto performance = MidiPerformance::read (input.file, error);
    if (! performance)
        return errors.work (input.argument, error);
    if (! BlockRunner::fits (*performance, request->run, error))
        return errors.work (input.argument, error);

    const QuietLogger quietLogger;
    const auto processor = createProcessor (*request, status);
    if (processor == nullptr)
        return status;

    // The bass line as MIDI, as fx writes it, and the audio each go into a
    // temporary file; they replace their targets only when both are written.
    std::optional<OutputFile> bassMidi;
    std::vector<MidiPerformance::Event> bassLine;
    if (request->writesBassMidi)
    {
        bassMidi.emplace (outputs[1].file);
        bassLine = runMidiEffect (*performance, request->options, request->run);
        if (! writeMidiOutput (*bassMidi, *performance, bassLine, error))
            return errors.work (request->bassMidiArgument, error);
    }

    WavOutput wav (target.file, request->run.sampleRate, request->run.numChannels);
    if (! wav.openedOk())
        return errors.work (target.argument, wav.error());

    const double elapsed = renderAudio (*processor, *performance, request->run, wav);
    if (elapsed < 0.0 || ! wav.commit())
        return errors.work (target.argument, wav.error());

    if (bassMidi && ! bassMidi->commit (error))
    {
        target.file.deleteFile(); // a failed run leaves no output
        return errors.work (request->bassMidiArgument, error);
    }

    if (bassMidi)
        std::cout << "wrote " << bassMidi->getTarget().getFullPathName() << ": " << describeBassLine (bassLine)
                  << std::endl;
    std::cout << wav.summaryLine (elapsed) << std::endl;
    return 0;
}
} // namespace fondline
