/*
 * Resolves a PATCH argument to stored patch bytes by trying, in turn, the factory:N or user:N
 * form, a file relative to the working directory, and a patch name in the library. A binary patch
 * file is passed through unchanged, while patch text is converted with PatchText::toBinary. Each
 * failure sets an error that begins with the argument.
 */
#include "PatchSource.h"

#include "InputFile.h"

#include "synth/EquasynAudioProcessor.h"
#include "synth/patch/PatchText.h"

namespace fondline
{
namespace
{
bool readIndexed (const juce::String& argument, juce::MemoryBlock& bytes, juce::String& error)
{
    const bool factory = argument.startsWith ("factory:");
    const auto number = argument.fromFirstOccurrenceOf (":", false, false);
    // Digits only and at most nine of them, so getIntValue cannot overflow an int: "user:12" gives
    // 12, while "user:-1" and "user:" are refused.
    if (number.isEmpty() || ! number.containsOnly ("0123456789") || number.length() > 9)
    {
        error = argument + ": the index must be a whole number";
        return false;
    }

    bytes = PatchLibrary::getPatchData (factory, number.getIntValue());
    // An index with no patch yields empty data, which is reported as no such patch.
    if (bytes.isEmpty())
    {
        error = argument + ": no such patch";
        return false;
    }
    return true;
}

/** A patch file: binary when it has the extension .eqs or starts with a
    chunk; otherwise patch text, read as every command reads it. */
bool readFile (const juce::File& file, const juce::String& argument, juce::MemoryBlock& bytes, juce::String& error)
{
    juce::MemoryBlock contents;
    if (! readInputFile (file, maxInputFileBytes, contents, error))
    {
        error = argument + ": " + error;
        return false;
    }

    const auto* data = static_cast<const char*> (contents.getData());
    // Binary if the extension says so, or if there are at least 8 bytes, byte 4 is neither a space
    // nor a tab, and kindOfTag recognises the start of the data.
    const bool binary =
        file.hasFileExtension ("eqs")
        || (contents.getSize() >= 8 && data[4] != ' ' && data[4] != '\t' && PatchText::kindOfTag (data).has_value());
    if (binary)
    {
        bytes = std::move (contents);
        return true;
    }

    juce::String reason;
    if (! PatchText::toBinary (contents.getData(), contents.getSize(), bytes, reason))
    {
        error = argument + ": " + reason;
        return false;
    }
    return true;
}
} // namespace

bool PatchSource::read (const juce::String& argument, juce::MemoryBlock& bytes, juce::String& error)
{
    if (argument.startsWith ("factory:") || argument.startsWith ("user:"))
        return readIndexed (argument, bytes, error);

    // An existing file is preferred over a library patch with the same spelling.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argument);
    if (file.exists())
        return readFile (file, argument, bytes, error);

    bool factory = true;
    int index = 0;
    if (PatchLibrary::findPatch (argument, factory, index))
    {
        bytes = PatchLibrary::getPatchData (factory, index);
        return true;
    }

    error = argument + ": no patch of that name, and no such file";
    return false;
}
} // namespace fondline
