#include "PatchRenderCommand.h"

#include "BassLineOptions.h"
#include "CommandLine.h"
#include "PatchSource.h"
#include "ProgressBar.h"
#include "WavOutput.h"

#include "bass/FondlineAudioProcessor.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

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

constexpr int blockSize = 512;

} // namespace

int runPatchRenderCommand (const juce::StringArray& args)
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
        return 0;
    }

    const int note = line.intValue ("--note", 40, 0, 127);
    const int velocity = line.intValue ("--velocity", 100, 1, 127);
    const double hold = line.doubleValue ("--hold", 1.0, 0.0, 3600.0);
    const double seconds = line.doubleValue ("--seconds", 3.0, 0.001, 3600.0);
    const double rate = line.doubleValue ("--rate", 44100.0, 8000.0, 768000.0);
    const auto options = BassLineOptions::parse (line);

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
        return errors.usage (line.error());

    const juce::String patch = line.positionals()[0];
    juce::MemoryBlock patchBytes;
    juce::String error;
    if (! PatchSource::read (patch, patchBytes, error))
        return errors.work (error);

    const juce::String outputArgument = line.value ("-o");
    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (outputArgument);

    // A name is loaded as the processor loads its tone; a file or an indexed
    // patch goes straight into the synthesizer's patch reader.
    const bool byName = ! patch.startsWith ("factory:") && ! patch.startsWith ("user:")
                        && ! juce::File::getCurrentWorkingDirectory().getChildFile (patch).existsAsFile();

    // The synthesizer starts its oscillators at random phases: a fixed seed
    // makes the same command write the same file.
    std::srand (1);

    FondlineAudioProcessor processor (true, true, byName ? patch : juce::String(),
                                      byName ? Tone::builtInSynthesizer : Tone::midiOutput, options.octaveTranspose,
                                      options.lowestNote, nullptr, false);
    if (! byName)
    {
        processor.EquasynAudioProcessor::setStateInformation (patchBytes.getData(),
                                                              static_cast<int> (patchBytes.getSize()));
        processor.tone = Tone::builtInSynthesizer;
    }

    WavOutput wav (target, rate, 2);
    if (! wav.openedOk())
        return errors.work (outputArgument + ": " + wav.error());

    const auto total = std::max<int64_t> (1, std::llround (seconds * rate));
    const auto releaseAt = std::llround (hold * rate);

    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    const double startedMs = juce::Time::getMillisecondCounterHiRes();

    ProgressBar progress (total);
    for (int64_t start = 0; start < total; start += blockSize)
    {
        const int length = static_cast<int> (std::min<int64_t> (blockSize, total - start));
        audio.setSize (2, length, false, false, true);
        audio.clear();
        midi.clear();

        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (velocity)), 0);
        if (releaseAt >= start && releaseAt < start + length)
            midi.addEvent (juce::MidiMessage::noteOff (1, note, static_cast<juce::uint8> (0)),
                           static_cast<int> (releaseAt - start));

        processor.processBlock (audio, midi);

        if (! wav.write (audio, length))
            return errors.work (outputArgument + ": " + wav.error());
        progress.update (start + length);
    }
    progress.finish();

    processor.releaseResources();
    if (! wav.commit())
        return errors.work (outputArgument + ": " + wav.error());

    std::cout << wav.summaryLine ((juce::Time::getMillisecondCounterHiRes() - startedMs) / 1000.0) << std::endl;
    return 0;
}
