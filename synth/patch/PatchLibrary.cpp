/*
 * Reads patches as stored bytes from two sources: factory patches embedded through
 * FactoryPatches::get, and user patches kept as numbered files in the per-user application-data
 * folder. patchBytes is the shared entry; it points data at the embedded bytes, or at a buffer it
 * owns that readWholeFile filled. getNameAndCategory reads two chunks from those bytes and
 * getPatchData copies them out. findPatch scans indices with getNameAndCategory until one fails.
 */
#include "synth/patch/PatchLibrary.h"

#include "engine/readAndWriteDataChunk.h"
#include "synth/patch/FactoryPatches.h"

namespace fondline
{
PatchLibrary::PatchBytes PatchLibrary::patchBytes (bool factory, int index)
{
    PatchBytes bytes;
    if (factory)
    {
        const auto stored = FactoryPatches::get (index);
        bytes.data = stored.data;
        bytes.size = stored.size;
    }
    else if (index >= 0)
    {
        // A negative user index yields no bytes. The owned buffer keeps data valid only as long as
        // this PatchBytes lives.
        bytes.owned = readWholeFile (userPatchFile (index), bytes.size);
        bytes.data = bytes.owned.get();
    }
    return bytes;
}

std::unique_ptr<char[]> PatchLibrary::readWholeFile (const juce::File& file, int& size)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return nullptr;

    juce::FileInputStream stream (file);
    const auto length = stream.getTotalLength();
    if (! stream.openedOk() || length < 0 || length > std::numeric_limits<int>::max())
        return nullptr;

    // At least one byte is allocated so that an empty file still gives a non-null buffer with size
    // 0; size is left untouched on every failure.
    auto buffer = std::make_unique<char[]> (static_cast<size_t> (juce::jmax<juce::int64> (length, 1)));
    if (stream.read (buffer.get(), static_cast<int> (length)) != static_cast<int> (length))
        return nullptr;
    size = static_cast<int> (length);
    return buffer;
}

juce::File PatchLibrary::userPatchFile (int index)
{
    const auto folder =
        juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Equasyn");
    // Asking for a file path creates the folder as a side effect.
    if (! folder.isDirectory())
        folder.createDirectory();
    return folder.getChildFile ("user" + juce::String (index) + ".eqs");
}

bool PatchLibrary::getNameAndCategory (bool factory, int index, juce::String& name, int& categoryOut)
{
    const auto bytes = patchBytes (factory, index);
    if (bytes.data == nullptr)
        return false;

    ChunkReader reader (bytes.data, static_cast<size_t> (bytes.size));
    if (! reader.readText ("PGNM", name))
        return false;
    int32_t value = 0;
    if (! reader.readInt ("CATG", value))
        return false;
    categoryOut = value;
    return true;
}

bool PatchLibrary::findPatch (const juce::String& name, bool& factory, int& index)
{
    for (const bool isFactory : { true, false })
    {
        juce::String found;
        int foundCategory = 0;
        // The scan stops at the first index that has no patch or lacks the chunks, so user files
        // after a gap in the numbering are never found; a category above 9 only skips that patch.
        for (int i = 0; getNameAndCategory (isFactory, i, found, foundCategory); ++i)
        {
            if (found == name && foundCategory <= 9)
            {
                factory = isFactory;
                index = i;
                return true;
            }
        }
    }
    return false;
}

juce::MemoryBlock PatchLibrary::getPatchData (bool factory, int index)
{
    const auto bytes = patchBytes (factory, index);
    // Copied because a user patch's buffer dies with bytes.
    return bytes.data != nullptr ? juce::MemoryBlock (bytes.data, static_cast<size_t> (bytes.size))
                                 : juce::MemoryBlock();
}
} // namespace fondline
