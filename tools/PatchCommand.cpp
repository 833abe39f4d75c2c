/*
 * Dispatches the patch subcommands: render is handed on with its first argument dropped, while
 * list, dump and build are checked and run here. list walks the library's factory and user lists,
 * dump turns a PATCH argument into stored bytes through PatchSource and prints them as patch text,
 * and build converts a patch text file to binary. build writes into an OutputFile's temporary
 * file, which takes the target's place only on commit. All failures are reported through the one
 * CommandErrors value made for patch.
 */
#include "PatchCommand.h"

#include "CommandLine.h"
#include "InputFile.h"
#include "OutputFile.h"
#include "PatchRenderCommand.h"
#include "PatchSource.h"

#include "synth/EquasynAudioProcessor.h"
#include "synth/patch/PatchText.h"

#include <iostream>

namespace fondline
{
namespace
{
const CommandErrors errors { "patch" };

const char* const usage = "usage: fondline-cli patch list\n"
                          "       fondline-cli patch dump PATCH\n"
                          "       fondline-cli patch build SOURCE.txt -o OUT.eqs\n"
                          "       fondline-cli patch render PATCH -o OUT.wav [options]\n"
                          "\n"
                          "list   one line per patch: factory or user, index, category, name (tab-separated)\n"
                          "dump   the patch's chunks in stored order, in the patch text form\n"
                          "build  writes the binary patch of a patch text file\n"
                          "render plays one key through the bass processor with the patch as its tone, writes a WAV\n"
                          "       file (fondline-cli patch render --help lists its options)\n"
                          "\n"
                          "PATCH is a patch name, factory:N, user:N, or the path of a .eqs file or a patch text file.\n"
                          "\n"
                          "options:\n"
                          "  -o OUT.eqs   (build) the binary patch to write\n"
                          "  --help       show this text\n";

int list()
{
    // Factory patches come first, then user patches; within each list the index counts up from 0
    // and stops at the first index for which getNameAndCategory returns false.
    for (const bool factory : { true, false })
    {
        juce::String name;
        int category = 0;
        for (int index = 0; PatchLibrary::getNameAndCategory (factory, index, name, category); ++index)
            std::cout << (factory ? "factory" : "user") << '\t' << index << '\t' << category << '\t' << name << '\n';
    }
    std::cout.flush();
    return 0;
}

int dump (const juce::String& argument)
{
    juce::MemoryBlock bytes;
    juce::String error;
    if (! PatchSource::read (argument, bytes, error))
        return errors.work (error);

    juce::String text;
    // Whatever text toText produced is printed even when it returns false, and the exit status
    // still reports the failure.
    const bool complete = PatchText::toText (bytes.getData(), bytes.getSize(), text, error);
    std::cout << text << std::flush;
    return complete ? 0 : errors.work (argument + ": " + error);
}

int build (const juce::String& sourceArgument, const juce::String& targetArgument)
{
    const auto source = FileArgument::of (sourceArgument);
    const auto target = FileArgument::of (targetArgument);
    // checkOutputFiles weighs the target against the source before anything is read, and a nonzero
    // status from it is passed straight back.
    if (const int refused = checkOutputFiles (errors, { source }, { target }); refused != 0)
        return refused;

    juce::MemoryBlock text, binary;
    juce::String error;
    // Reading and converting report through one error prefixed by the source argument; conversion
    // runs only if the file was read.
    if (! readInputFile (source.file, maxInputFileBytes, text, error)
        || ! PatchText::toBinary (text.getData(), text.getSize(), binary, error))
        return errors.work (sourceArgument + ": " + error);

    // Checked before any temporary file is made, so a missing folder gets its own message rather
    // than a write failure.
    if (! target.file.getParentDirectory().isDirectory())
        return errors.work (targetArgument + ": the folder does not exist");

    OutputFile output (target.file);
    bool written = false;
    {
        juce::FileOutputStream out (output.getTemporary());
        written = out.openedOk() && out.write (binary.getData(), binary.getSize());
        out.flush();
        written = written && out.getStatus().wasOk();
    }
    if (! written)
        return errors.work (targetArgument + ": cannot write the file");
    if (! output.commit (error))
        return errors.work (targetArgument + ": " + error);

    std::cout << "wrote " << target.file.getFullPathName() << ": " << binary.getSize() << " bytes" << std::endl;
    return 0;
}
} // namespace

int runPatchCommand (const juce::StringArray& args)
{
    // render is taken before the CommandLine below is built, so its own options are parsed by
    // runPatchRenderCommand rather than against this option list.
    if (args[0] == "render")
        return runPatchRenderCommand (juce::StringArray (args.begin() + 1, args.size() - 1));

    CommandLine line (args, { { "--help", false }, { "-o", true } });

    if (line.has ("--help"))
    {
        std::cout << usage;
        return 0;
    }

    const auto& positionals = line.positionals();
    const juce::String action = positionals[0];
    // expected counts positionals including the action: list takes nothing more, dump and build
    // take one more, and 0 marks an empty or unknown action. For example "build a.txt -o b.eqs"
    // has 2 positionals and passes.
    const int expected = action == "list" ? 1 : action == "dump" || action == "build" ? 2 : 0;

    // Checked only when the options parsed, so the first error found is the one reported.
    if (! line.failed())
    {
        if (expected == 0)
            line.fail (action.isEmpty() ? "missing list, dump, build or render" : "unknown action " + action);
        else if (positionals.size() < expected)
            line.fail (action == "dump" ? "missing PATCH" : "missing SOURCE.txt");
        else if (positionals.size() > expected)
            line.fail ("too many arguments");
        else if (action == "build" && ! line.has ("-o"))
            line.fail ("missing -o OUT.eqs");
        else if (action != "build" && line.has ("-o"))
            line.fail ("-o belongs to build");
    }

    if (line.failed())
        return errors.usage (line.error());

    if (action == "list")
        return list();
    if (action == "dump")
        return dump (positionals[1]);
    // Only build can reach this line, since every other action failed above.
    return build (positionals[1], line.value ("-o"));
}
} // namespace fondline
