#pragma once

#include <juce_core/juce_core.h>

namespace fondline
{
/** Text from outside (saved blocks, files, the command line) as a juce::String.

    juce::String assumes valid UTF-8: built from other bytes, it can come out
    longer than its own allocation. Every text that arrives as bytes goes
    through here, so that sequences that are not UTF-8 become U+FFFD and the
    rest arrives unchanged.
*/
juce::String stringFromUtf8Bytes (const char* bytes, size_t numBytes);

/** The same for a zero-terminated byte string. */
juce::String stringFromUtf8Bytes (const char* zeroTerminated);

/** True when the bytes are valid UTF-8 throughout (no overlong forms, no
    surrogates, nothing above U+10FFFF). */
bool isValidUtf8 (const char* bytes, size_t numBytes) noexcept;
} // namespace fondline
