/*
 * Handles the formula subcommand. It validates the arguments, prepares a fresh synthesizer at a
 * fixed host rate and block size, and compiles the text as one formula against that synthesizer's
 * voice while holding the synthesizer's lock. A rejected formula prints its message and exits with
 * 1. For check it prints the result flags and the node list. For eval it fills the voice's
 * frequency and velocity buffers and asks the compiled formula for values one internal block at a
 * time. The synthesizer must be prepared before the formula is compiled, and blocks must be
 * allocated before the first evaluation.
 */
#include "FormulaCommand.h"

#include "CommandLine.h"

#include "synth/EquasynAudioProcessor.h"
#include "synth/formula/CompiledFormula.h"
#include "synth/formula/FormulaEvaluation.h"

#include <charconv>
#include <cstdio>
#include <iostream>

namespace fondline
{
namespace
{
const CommandErrors errors { "formula" };

const char* const usage = "usage: fondline-cli formula check 'TEXT'\n"
                          "       fondline-cli formula eval 'TEXT' [options]\n"
                          "\n"
                          "check  compiles TEXT as one formula of a fresh synthesizer and prints its result\n"
                          "       flags and its nodes, or the reason it is rejected.\n"
                          "eval   compiles TEXT the same way and prints its values, one per line, on a\n"
                          "       synthesizer prepared at 44100 Hz (internal rate 88200).\n"
                          "\n"
                          "eval options:\n"
                          "  --f HZ        the frequency f, 0..1000000 (default 440)\n"
                          "  --vel V       the velocity vel, 0..1 (default 1)\n"
                          "  --samples N   number of samples to print, 1..10000000 (default 1)\n"
                          "  --help        show this text\n";

constexpr double hostRate = 44100.0;
constexpr int hostBlockSize = 512;

// Uses std::to_chars with no format, which writes the fewest digits that still read back as the
// same double, so 0.1 prints as 0.1 rather than 0.10000000000000001.
juce::String shortest (double value)
{
    char text[32];
    const auto result = std::to_chars (text, text + sizeof (text), value);
    return juce::String (text, static_cast<size_t> (result.ptr - text));
}

// Bit i of flags selects names[i], and only the six low bits are read: flags 9 (bits 0 and 3)
// prints "flags: flagOk flagInteger".
void printFlags (int flags)
{
    static const char* const names[] = { "flagOk",      "flagS1", "flagHighFreq", "flagInteger", "flagPositiveOrNull",
                                         "flagPositive" };
    std::cout << "flags:";
    for (int bit = 0; bit < 6; ++bit)
        if ((flags & (1 << bit)) != 0)
            std::cout << ' ' << names[bit];
    std::cout << '\n';
}

// Prints one line per node: its index and function name, then the index of each child it has, then
// its constant when its function is floatFuncAnal; a node with two children reads like "3 NAME 1
// 2".
void printNodes (const CompiledFormula& formula)
{
    std::cout << "nodes: " << formula.nodeCount << '\n';
    for (int i = 0; i < formula.nodeCount; ++i)
    {
        const auto& node = formula.nodes[i];
        const auto function = formula.functionOfNode (i);
        std::cout << i << ' ' << evaluationFunctionName (function);
        if (node.leftFunction != nullptr)
            std::cout << ' ' << node.leftIndex;
        if (node.rightFunction != nullptr)
            std::cout << ' ' << node.rightIndex;
        if (function == floatFuncAnal)
            std::cout << ' ' << shortest (node.constant);
        std::cout << '\n';
    }
}

void printValues (EquasynAudioProcessor& synth, CompiledFormula& formula, double frequency, double velocity,
                  int samples)
{
    // The inputs stay the same for the whole run, so both buffers are filled once for a full
    // internal block; every evaluate call below reads from index 0 up to its length.
    const int blockSize = synth.voice.getInternalBlockSize();
    std::fill (synth.voice.buffers.frequency, synth.voice.buffers.frequency + blockSize, frequency);
    std::fill (synth.voice.buffers.velocity, synth.voice.buffers.velocity + blockSize, velocity);

    // Values are asked for in internal blocks, with a shorter last block: with a block of B
    // samples, a request for 2.5 B samples takes calls of B, B and B/2.
    for (int done = 0; done < samples; done += blockSize)
    {
        const int length = std::min (blockSize, samples - done);
        const double* values = formula.evaluate (0, length);
        // %.17g prints enough significant digits for each double to read back exactly.
        for (int i = 0; i < length; ++i)
            std::printf ("%.17g\n", values[i]);
        // Records on the voice the length just evaluated, before the next call.
        synth.voice.previousInternalBlockLength = length;
    }
    std::fflush (stdout);
}
} // namespace

int runFormulaCommand (const juce::StringArray& args)
{
    CommandLine line (args, { { "--help", false }, { "--f", true }, { "--vel", true }, { "--samples", true } });

    if (line.has ("--help"))
    {
        std::cout << usage;
        return 0;
    }

    const juce::String action = line.positionals()[0];
    const double frequency = line.doubleValue ("--f", 440.0, 0.0, 1.0e6);
    const double velocity = line.doubleValue ("--vel", 1.0, 0.0, 1.0);
    const int samples = line.intValue ("--samples", 1, 1, 10000000);

    // The action and the argument count are checked only when the options parsed, so the first
    // error found is the one reported.
    if (! line.failed())
    {
        if (action != "check" && action != "eval")
            line.fail (action.isEmpty() ? "missing check or eval" : "unknown action " + action);
        else if (line.positionals().size() != 2)
            line.fail (line.positionals().size() < 2 ? "missing TEXT" : "too many arguments (quote the formula)");
        else if (action == "check" && (line.has ("--f") || line.has ("--vel") || line.has ("--samples")))
            line.fail ("--f, --vel and --samples belong to eval");
    }

    if (line.failed())
        return errors.usage (line.error());

    EquasynAudioProcessor synth;
    synth.prepareToPlay (hostRate, hostBlockSize);

    const juce::String text = line.positionals()[1];
    // The lock is held to the end of the function, through compilation, printing and evaluation.
    const juce::ScopedLock lock (synth);
    CompiledFormula formula (text.toRawUTF8(), &synth.voice);
    // A resultFlags of 0 marks a rejected formula; its message is printed and the command exits
    // with 1.
    if (formula.resultFlags == 0)
    {
        std::cout << "error: " << formula.message << std::endl;
        return 1;
    }

    if (action == "check")
    {
        std::cout << "ok\n";
        printFlags (formula.resultFlags);
        printNodes (formula);
        std::cout.flush();
        return 0;
    }

    // Blocks for index 0 are allocated here because printValues evaluates at that index.
    formula.allocateBlocks (0);
    printValues (synth, formula, frequency, velocity, samples);
    return 0;
}
} // namespace fondline
