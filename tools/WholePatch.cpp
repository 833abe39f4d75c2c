/*
 * Loads a patch through EquasynAudioProcessor::loadPatch and turns its report into a reason for
 * failure. A load that stops short of the end is explained from the bytes at the stopping offset.
 * A value that failed is described by its tag, its text and the report's message.
 */
#include "WholePatch.h"

#include "synth/patch/PatchText.h"

namespace fondline
{
namespace
{
/** What stopped the loader at byte offset of the patch. */
juce::String describeChunkAt (const juce::MemoryBlock& bytes, size_t offset)
{
    // The caller passes an offset below the size, so this cannot wrap.
    const size_t remaining = bytes.getSize() - offset;
    if (remaining < 8)
        return juce::String (static_cast<juce::int64> (remaining)) + " bytes left, too few for a chunk";

    const auto* chunk = static_cast<const char*> (bytes.getData()) + offset;
    // Four tag bytes plus a terminator make it a C string.
    const char tag[5] = { chunk[0], chunk[1], chunk[2], chunk[3], 0 };
    const auto kind = PatchText::kindOfTag (tag);
    if (! kind)
        return "unknown chunk";

    if (*kind == PatchText::Kind::text || *kind == PatchText::Kind::points)
    {
        // In text and points chunks, the 4 bytes after the tag are a little-endian count. A
        // negative count, or one larger than what follows the 8-byte header, explains the stop.
        // Otherwise the chunk is known and fits, so its position must be at fault.
        const auto count = static_cast<int32_t> (juce::ByteOrder::littleEndianInt (chunk + 4));
        if (count < 0 || static_cast<size_t> (count) > remaining - 8)
            return juce::String (tag) + " runs past the end";
    }
    return juce::String (tag) + " is out of order";
}

} // namespace

bool loadWholePatch (EquasynAudioProcessor& synthesizer, const juce::MemoryBlock& bytes, juce::String& reason)
{
    if (bytes.isEmpty())
    {
        reason = "the patch is empty";
        return false;
    }

    // The qualified name calls this class's own loadPatch without virtual dispatch.
    const auto report =
        synthesizer.EquasynAudioProcessor::loadPatch (bytes.getData(), static_cast<int> (bytes.getSize()));
    if (report.bytesRead < report.size)
    {
        reason = "byte " + juce::String (static_cast<juce::int64> (report.bytesRead)) + ": "
                 + describeChunkAt (bytes, report.bytesRead);
        return false;
    }
    if (report.failedTag.isNotEmpty())
    {
        reason = report.failedTag + " " + report.failedText.quoted() + ": " + report.message;
        return false;
    }
    return true;
}
} // namespace fondline
