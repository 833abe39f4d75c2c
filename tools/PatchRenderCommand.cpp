/*
 * Renders a single key through BassProcessor with a patch as the built-in synthesizer tone and
 * writes a stereo float WAV file. parseRequest turns the arguments into a PatchRenderRequest, or
 * into an exit status when help is asked for or the line is wrong. runPatchRenderCommand checks
 * the files, reads the patch bytes through PatchSource, loads them whole into a processor built
 * with no tone, and then switches the tone to the built-in synthesizer. playKey drives the
 * processor in blocks and streams each one to the WavOutput, which is committed only after every
 * block is written.
 */
#include "PatchRenderCommand.h"

#include "BassLineOptions.h"
#include "CommandLine.h"
#include "OutputFile.h"
#include "PatchSource.h"
#include "ProgressBar.h"
#include "WavOutput.h"
#include "WholePatch.h"

#include "bass/BassProcessor.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace fondline
{
namespace
{
const CommandErrors errors { "patch render" };

const char* const usage =
    "usage: fondline-cli patch render PATCH -o OUT.wav [options]\n"
    "\n"
    "Plays one key through the bass processor with PATCH as its built-in tone and writes\n"
    "the sound as a stereo 32-bit float WAV file.\n"
    "\n"
    "PATCH is a patch name, factory:N, user:N, or the path of a .eqs file or a patch text file.\n"
    "\n"
    "options:\n"
    "  -o OUT.wav        the WAV file to write\n"
    "  --note N          the key played, 0..127 (default 40)\n"
    "  --velocity V      its velocity, 1..127 (default 100)\n"
    "  --hold S          seconds the key is held, 0..3600 (default 1)\n"
    "  --seconds S       seconds rendered, 0.001..3600 (default 3)\n"
    "  --octave N        the bass lies N octaves below the key, 1..5 (default 1: the key itself sounds)\n"
    "  --lowest NAME     lowest bass note, B-1 C0 C#0 ... F1 (default E0)\n"
    "  --rate HZ         sample rate, 8000..768000 (default 44100)\n"
    "  --help            show this text\n";

// Also the buffer size the processor is prepared with; the last block of a render may be shorter.
constexpr int blockSize = 512;

/** What the command line asks patch render to do. */
struct PatchRenderRequest
{
    juce::String patch, outputArgument;
    int note = 40;
    int velocity = 100;
    double hold = 1.0;
    double seconds = 3.0;
    double rate = 44100.0;
    BassLineOptions options;
};

/** Reads the command line; nothing when it asks for help or is wrong, with
    the exit status in status. */
std::optional<PatchRenderRequest> parseRequest (const juce::StringArray& args, int& status)
{
    CommandLine line (args, { { "--help", false },
                              { "-o", true },
                              { "--note", true },
                              { "--velocity", true },
                              { "--hold", true },
                              { "--seconds", true },
                              { "--octave", true },
                              { "--lowest", true },
                              { "--rate", true } });

    if (line.has ("--help"))
    {
        std::cout << usage;
        status = 0;
        return std::nullopt;
    }

    PatchRenderRequest request;
    request.note = line.intValue ("--note", 40, 0, 127);
    request.velocity = line.intValue ("--velocity", 100, 1, 127);
    request.hold = line.doubleValue ("--hold", 1.0, 0.0, 3600.0);
    request.seconds = line.doubleValue ("--seconds", 3.0, 0.001, 3600.0);
    // --rate is read as a whole number and stored in a double.
    request.rate = line.intValue ("--rate", 44100, 8000, 768000);
    request.options = BassLineOptions::parse (line);

    // Checked only when the options parsed, so an option error stays the one reported.
    if (! line.failed())
    {
        if (line.positionals().isEmpty())
            line.fail ("missing PATCH");
        else if (line.positionals().size() > 1)
            line.fail ("too many arguments");
        else if (! line.has ("-o"))
            line.fail ("missing -o OUT.wav");
    }

    if (line.failed())
    {
        status = errors.usage (line.error());
        return std::nullopt;
    }

    request.patch = line.positionals()[0];
    request.outputArgument = line.value ("-o");
    return request;
}

/** Plays the key into the WAV file block by block, with a progress bar. */
bool playKey (BassProcessor& processor, const PatchRenderRequest& request, WavOutput& wav)
{
    const double rate = request.rate;
    // total is floored at one sample; for example 3 s at 44100 Hz gives 132300 samples, and the
    // smallest request, 0.001 s at 8000 Hz, gives 8.
    const auto total = std::max<int64_t> (1, std::llround (request.seconds * rate));
    // releaseAt may lie past total when hold exceeds seconds; then no note-off is sent and the key
    // is still held when rendering stops. With --hold 0 it falls at sample 0 in the first block,
    // added after the note-on at the same position.
    const auto releaseAt = std::llround (request.hold * rate);

    // Both calls come before the first processBlock.
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;

    ProgressBar progress (total);
    for (int64_t start = 0; start < total; start += blockSize)
    {
        const int length = static_cast<int> (std::min<int64_t> (blockSize, total - start));
        // avoidReallocating is true, so the shorter final block reuses the same memory. The buffer
        // is cleared so that each block starts from silence.
        audio.setSize (2, length, false, false, true);
        audio.clear();
        midi.clear();

        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, request.note, static_cast<juce::uint8> (request.velocity)), 0);
        // The note-off goes into the one block whose range [start, start + length) holds
        // releaseAt, at its offset. For example a 1 s hold at 44100 Hz is sample 44100, which lies
        // in the block starting at 44032, at offset 68.
        if (releaseAt >= start && releaseAt < start + length)
            midi.addEvent (juce::MidiMessage::noteOff (1, request.note, static_cast<juce::uint8> (0)),
                           static_cast<int> (releaseAt - start));

        processor.processBlock (audio, midi);

        // A failed write ends the render at once, and the caller reports wav.error().
        if (! wav.write (audio, length))
            return false;
        progress.update (start + length);
    }
    progress.finish();

    processor.releaseResources();
    return true;
}
} // namespace

int runPatchRenderCommand (const juce::StringArray& args)
{
    int status = 0;
    const auto request = parseRequest (args, status);
    if (! request)
        return status;

    // The patch argument counts as an input only when it names an existing file, so a patch name
    // or factory:N is not weighed against the WAV target.
    const auto target = FileArgument::of (request->outputArgument);
    std::vector<FileArgument> inputs;
    if (const auto patchFile = FileArgument::of (request->patch); patchFile.file.exists())
        inputs.push_back (patchFile);
    if (const int refused = checkOutputFiles (errors, inputs, { target }); refused != 0)
        return refused;

    juce::MemoryBlock patchBytes;
    juce::String error;
    if (! PatchSource::read (request->patch, patchBytes, error))
        return errors.work (error);

    // The synthesizer starts its oscillators at random phases: a fixed seed
    // makes the same command write the same file.
    std::srand (1);

    // Built with no tone loaded; the patch goes through the synthesizer's
    // own reader, as the processor's load by name does.
    BassProcessor processor (true, true, {}, Tone::midiOutput, request->options.octaveTranspose,
                             request->options.lowestNote, nullptr, false);
    // loadWholePatch fails on a patch that does not load completely, so a damaged patch stops the
    // run before any audio is written.
    if (! loadWholePatch (processor, patchBytes, error))
        return errors.work (request->patch + ": " + error);
    // The tone is switched only after the patch is loaded, because the processor was built with
    // the MIDI-output tone and no patch.
    processor.setSettingAtOnce (&BassLineEngine::Settings::tone, Tone::builtInSynthesizer);

    WavOutput wav (target.file, request->rate, 2);
    if (! wav.openedOk())
        return errors.work (target.argument + ": " + wav.error());

    // The timing covers the render only; the commit follows it.
    const double startedMs = juce::Time::getMillisecondCounterHiRes();
    if (! playKey (processor, *request, wav) || ! wav.commit())
        return errors.work (target.argument + ": " + wav.error());

    std::cout << wav.summaryLine ((juce::Time::getMillisecondCounterHiRes() - startedMs) / 1000.0) << std::endl;
    return 0;
}
} // namespace fondline
