#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace fondline
{
/** The readable text form of a patch: one chunk per line, `TAG VALUE`, in
    stored order, so that patches can be written, reviewed and diffed as text
    and turned into the binary chunk stream the loader reads.

    Values: texts in double quotes (\" \\ \n \r \t and \xHH escaped, so that
    any stored bytes come back unchanged), ints in decimal, floats as the
    shortest decimal that reads back to the same 32-bit float with at least
    one digit after the point, point lists as `(x, y)` pairs separated by
    single spaces. Blank lines and lines starting with # are ignored.

    Text to binary and back gives the same text; binary to text and back gives
    the same bytes.
*/
namespace PatchText
{
/** How a patch tag stores its value. */
enum class Kind
{
    text,
    integer,
    floating,
    points
};

/** The kind of a patch tag (four characters), or nothing for a tag patches do not use. */
std::optional<Kind> kindOfTag (const char* tag) noexcept;

/** Converts patch text, given as its bytes, to the binary chunk stream. The
    text must be UTF-8 without zero bytes (a byte-order mark at its start is
    passed over), and every number must fit its chunk: a float beyond the
    range of a 32-bit float is refused, not stored as infinity. On failure
    returns false and error names the line and the reason. */
bool toBinary (const void* text, size_t size, juce::MemoryBlock& binary, juce::String& error);

/** The same for a text in memory. */
bool toBinary (const juce::String& text, juce::MemoryBlock& binary, juce::String& error);

/** Converts a binary chunk stream to patch text, chunk by chunk. Stops at the
    first chunk that is not a complete patch chunk: returns false, with the
    chunks before it in text and the reason in error. */
bool toText (const void* data, size_t size, juce::String& text, juce::String& error);

/** The shortest decimal of a float that reads back to it, always with a point. */
juce::String formatFloat (float value);
} // namespace PatchText
} // namespace fondline
