// fondline-cli: everything Fondline does, without a sound card or a display.

#include "FormulaCommand.h"
#include "FxCommand.h"
#include "PatchCommand.h"
#include "RenderCommand.h"
#include "RouteCommand.h"
#include "SnapshotCommand.h"

#include "engine/Utf8Text.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <new>

using namespace fondline;

namespace
{
// Printed on standard output for --help, -h or help; the error lines for a missing or unknown
// subcommand point to it.
const char* const usage = "usage: fondline-cli SUBCOMMAND [arguments]\n"
                          "\n"
                          "subcommands:\n"
                          "  render IN.mid -o OUT.wav\n"
                          "                         play the bass line of a MIDI file through the bass processor,\n"
                          "                         write a WAV file (the main job)\n"
                          "  fx IN.mid OUT.mid      run the MIDI effect over a MIDI file, write the bass line\n"
                          "  route IN.mid BASS.mid OTHER.mid\n"
                          "                         replay a MIDI file through the MIDI-output router, write what\n"
                          "                         it sends to the bass output and to the other-notes output\n"
                          "  formula check 'TEXT'   compile a formula, print its type and nodes\n"
                          "  formula eval 'TEXT'    compile a formula, print its values\n"
                          "  patch list             list the factory and user patches\n"
                          "  patch dump PATCH       print a patch in the patch text form\n"
                          "  patch build SRC -o OUT write the binary patch of a patch text file\n"
                          "  patch render PATCH -o OUT.wav\n"
                          "                         play one key through the bass processor, write a WAV file\n"
                          "  snapshot -o OUT.png    render the application's or the MIDI effect's editor to a PNG\n"
                          "\n"
                          "fondline-cli SUBCOMMAND --help shows the options of a subcommand;\n"
                          "fondline-cli --version shows the version.\n";

// One dispatch entry: the word that selects it and the function that runs the arguments after that
// word and returns the exit status.
struct Subcommand
{
    const char* name;
    int (*run) (const juce::StringArray&);
};

// clang-format off
const Subcommand subcommands[] = {
    { "render", runRenderCommand },
    { "fx", runFxCommand },
    { "route", runRouteCommand },
    { "formula", runFormulaCommand },
    { "patch", runPatchCommand },
    { "snapshot", runSnapshotCommand },
};
// clang-format on
} // namespace

int main (int argc, char* argv[])
{
    // Sets up JUCE's GUI and message support for the whole run and tears it down when main
    // returns, before any subcommand creates components or processors.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    // argv[0], the program path, is skipped; each remaining argument is read as UTF-8 bytes.
    for (int i = 1; i < argc; ++i)
        args.add (stringFromUtf8Bytes (argv[i]));

    // Exit status 2 marks a usage error, here and for an unknown subcommand; 0 is success, and 1
    // is returned on running out of memory.
    if (args.isEmpty())
    {
        std::cerr << "fondline-cli: missing subcommand (see fondline-cli --help)" << std::endl;
        return 2;
    }

    // Only the first argument is tested, so "fondline-cli render --help" goes to the render
    // subcommand, which shows its own options.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help")
    {
        std::cout << usage;
        return 0;
    }

    if (args[0] == "--version")
    {
        std::cout << "fondline-cli " << FONDLINE_VERSION << std::endl;
        return 0;
    }

    // The first entry whose name equals args[0] exactly, with case counted, runs; the names must
    // stay distinct.
    for (const auto& subcommand : subcommands)
    {
        if (args[0] != subcommand.name)
            continue;

        // A hostile input can still ask for more memory than there is: that
        // is a failed run with one line, and the output files' destructors
        // remove what was begun.
        try
        {
            // The subcommand gets the arguments without its own name: for "render a.mid -o b.wav"
            // it gets "a.mid", "-o" and "b.wav". Its return value becomes the exit status.
            return subcommand.run (juce::StringArray (args.begin() + 1, args.size() - 1));
        }
        catch (const std::bad_alloc&)
        {
            // Only std::bad_alloc is caught here; any other exception leaves main.
            std::cerr << "fondline-cli " << subcommand.name << ": out of memory" << std::endl;
            return 1;
        }
    }

    // Reached only when no entry matched, for example "Render" with a capital letter.
    std::cerr << "fondline-cli: unknown subcommand " << args[0] << " (see fondline-cli --help)" << std::endl;
    return 2;
}
