#pragma once

#include "synth/patch/FactoryPatches.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace fondline
{
/** The patches a synthesizer can load: the 86 factory patches and the user's
    patch files, found by index or by name, read as stored bytes. Touches no
    synthesizer state.
*/
class PatchLibrary
{
public:
    static constexpr int numFactoryPatches = FactoryPatches::count;

    /** The name and category of factory patch index (0..85) or of user patch
        file index; true only when the patch starts with both. name is written
        as soon as it is read. */
    static bool getNameAndCategory (bool factory, int index, juce::String& name, int& category);

    /** The file of user patch index: "user<index>.eqs" in the folder "Equasyn"
        of the user's application-data folder, which is created when missing. */
    static juce::File userPatchFile (int index);

    /** The stored bytes of factory patch index or of user patch file index;
        empty when there is none. */
    static juce::MemoryBlock getPatchData (bool factory, int index);

    /** Finds the first patch with this name and a category up to 9, factory
        patches first, then user patch files in index order. */
    static bool findPatch (const juce::String& name, bool& factory, int& index);

    /** The whole of a file in a new buffer, its length in size; null when the
        path is empty, not an existing file, or cannot be read. */
    static std::unique_ptr<char[]> readWholeFile (const juce::File& file, int& size);

    /** The bytes of a patch: an embedded factory patch, or a user file read whole. */
    struct PatchBytes
    {
        const void* data = nullptr;
        int size = 0;
        std::unique_ptr<char[]> owned;
    };
    static PatchBytes patchBytes (bool factory, int index);
};
} // namespace fondline
