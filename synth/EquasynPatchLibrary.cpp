// Finding patches: the factory patches embedded as resources, the user's patch
// files, listing them by name and category, and loading one.

#include "synth/EquasynAudioProcessor.h"

#include "engine/readAndWriteDataChunk.h"

#include <BinaryData.h>

namespace
{
/** The bytes of a patch: an embedded factory patch, or a user file read whole. */
struct PatchBytes
{
    // Points either at the embedded resource or at owned's buffer. It stays null when no patch
    // exists at the index, and every caller tests that to mean "no patch here".
    const void* data = nullptr;
    int size = 0;
    // Holds a user file's bytes for as long as the struct lives, so data stays valid after
    // patchBytes returns. It stays empty for factory patches.
    std::unique_ptr<char[]> owned;
};

// A factory patch is the resource named "user<index>_eqs", looked up only for indices below
// numFactoryPatches. A user patch is read whole from the file that openEquasynFile names. A
// negative index, a missing resource or an unreadable file leaves data null.
PatchBytes patchBytes (bool factory, int index)
{
    PatchBytes bytes;
    if (factory)
    {
        if (index >= 0 && index < EquasynAudioProcessor::numFactoryPatches)
            bytes.data =
                BinaryData::getNamedResource (("user" + juce::String (index) + "_eqs").toRawUTF8(), bytes.size);
    }
    else if (index >= 0)
    {
        bytes.owned = createFileBuffer (EquasynAudioProcessor::openEquasynFile (index), bytes.size);
        bytes.data = bytes.owned.get();
    }
    return bytes;
}
} // namespace

// Sets size only on success. An unnamed or missing file, a failed open, a length beyond int, or a
// short read returns null and leaves size as it was.
std::unique_ptr<char[]> createFileBuffer (const juce::File& file, int& size)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return nullptr;

    juce::FileInputStream stream (file);
    const auto length = stream.getTotalLength();
    if (! stream.openedOk() || length < 0 || length > std::numeric_limits<int>::max())
        return nullptr;

    // At least one byte is allocated, so an empty file still gives a non-null buffer with size 0.
    auto buffer = std::make_unique<char[]> (static_cast<size_t> (juce::jmax<juce::int64> (length, 1)));
    if (stream.read (buffer.get(), static_cast<int> (length)) != static_cast<int> (length))
        return nullptr;
    size = static_cast<int> (length);
    return buffer;
}

// Creates the Equasyn folder in the user's application data on first use, so a caller may write
// the returned file. The file itself need not exist.
juce::File EquasynAudioProcessor::openEquasynFile (int index)
{
    const auto folder =
        juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Equasyn");
    if (! folder.isDirectory())
        folder.createDirectory();
    return folder.getChildFile ("user" + juce::String (index) + ".eqs");
}

// Returns false when there is no patch at the index or when its PGNM text or CATG integer cannot
// be read. categoryOut changes only on success.
bool EquasynAudioProcessor::getNameAndCategory (bool factory, int index, juce::String& name, int& categoryOut)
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

void EquasynAudioProcessor::load (bool factory, int index)
{
    const auto bytes = patchBytes (factory, index);
    if (bytes.data == nullptr)
        return;

    // The patch reader itself: a derived processor's state block is another stream.
    const juce::ScopedLock scopedLock (*this);
    EquasynAudioProcessor::setStateInformation (bytes.data, bytes.size);
    isFactoryPatch = factory;
}

// All factory indices are tried before any user index. Each pass stops at the first index that
// getNameAndCategory cannot read, so user files after a gap in the numbering are not reached. The
// first name match with category at most 9 wins.
bool EquasynAudioProcessor::findPatch (const juce::String& name, bool& factory, int& index)
{
    for (const bool isFactory : { true, false })
    {
        juce::String found;
        int foundCategory = 0;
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

void EquasynAudioProcessor::load (const juce::String& name)
{
    bool factory = true;
    int index = 0;
    // Nothing is loaded when no readable patch has that name.
    if (findPatch (name, factory, index))
        load (factory, index);
}

// Copies the bytes, because a user file's buffer is freed when bytes goes out of scope. Returns an
// empty block when there is no patch.
juce::MemoryBlock EquasynAudioProcessor::getPatchData (bool factory, int index)
{
    const auto bytes = patchBytes (factory, index);
    return bytes.data != nullptr ? juce::MemoryBlock (bytes.data, static_cast<size_t> (bytes.size))
                                 : juce::MemoryBlock();
}
