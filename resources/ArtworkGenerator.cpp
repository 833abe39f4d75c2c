// fondline_artwork_generator FOLDER: draws the editor's images and writes them
// as PNG files into FOLDER (scripts/regenerate-artwork writes resources/images).

#include "EditorArtwork.h"

#include <juce_core/juce_core.h>

#include <iostream>

using namespace fondline;

// Exits with 2 on wrong usage, 1 when the folder cannot be created or a file cannot be written,
// and 0 after printing each written file's path.
int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: fondline_artwork_generator FOLDER" << std::endl;
        return 2;
    }

    // A relative FOLDER is taken from the current working directory.
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! folder.createDirectory())
    {
        std::cerr << "fondline_artwork_generator: cannot create " << folder.getFullPathName() << std::endl;
        return 1;
    }

    for (const auto& picture : EditorArtwork::pictures())
    {
        const auto file = folder.getChildFile (picture.fileName);
        juce::MemoryOutputStream png;
        // Each picture is drawn and encoded into memory first, then written to its file in one
        // replacement.
        juce::PNGImageFormat().writeImageToStream (picture.draw(), png);
        if (! file.replaceWithData (png.getData(), png.getDataSize()))
        {
            std::cerr << "fondline_artwork_generator: cannot write " << file.getFullPathName() << std::endl;
            return 1;
        }
        std::cout << file.getFullPathName() << std::endl;
    }
    return 0;
}
