// Build step: turns one factory patch text file into its binary patch.
//   fondline_patch_compiler SOURCE.txt OUT.eqs

#include "synth/patch/PatchText.h"

#include <iostream>

using namespace fondline;

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: fondline_patch_compiler SOURCE.txt OUT.eqs" << std::endl;
        // Exit code 2 marks wrong usage; 1 marks a source that cannot be read or compiled, or a
        // target that cannot be written.
        return 2;
    }

    // Both arguments are resolved against the current working directory.
    const juce::File source (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File target (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    juce::MemoryBlock binary;
    juce::String error;
    // When the file is missing, or toBinary fails without filling error, the message reads "cannot
    // read".
    if (! source.existsAsFile() || ! PatchText::toBinary (source.loadFileAsString(), binary, error))
    {
        std::cerr << source.getFullPathName() << ": " << (error.isEmpty() ? "cannot read" : error) << std::endl;
        return 1;
    }

    // The output folder is created first so that replaceWithData can write into a fresh build
    // tree.
    target.getParentDirectory().createDirectory();
    if (! target.replaceWithData (binary.getData(), binary.getSize()))
    {
        std::cerr << target.getFullPathName() << ": cannot write" << std::endl;
        return 1;
    }
    return 0;
}
