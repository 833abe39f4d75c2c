/*
 * Checks UTF-8 one sequence at a time with validSequenceLength, which both public functions share.
 * stringFromUtf8Bytes copies each valid sequence, writes U+FFFD for each byte that starts no valid
 * sequence, and stops at the first zero byte. isValidUtf8 stops at the first invalid sequence and
 * returns false.
 */
#include "Utf8Text.h"

#include <cstring>

namespace fondline
{
namespace
{
/** The length of the valid UTF-8 sequence at bytes[0], or 0 when it is not one
    (overlong forms, surrogates and code points above U+10FFFF included). */
size_t validSequenceLength (const uint8_t* bytes, size_t available) noexcept
{
    const uint8_t lead = bytes[0];
    if (lead < 0x80)
        return 1;

    size_t length;
    uint32_t code;
    if ((lead & 0xe0) == 0xc0)
        length = 2, code = lead & 0x1fu;
    else if ((lead & 0xf0) == 0xe0)
        length = 3, code = lead & 0x0fu;
    else if ((lead & 0xf8) == 0xf0)
        length = 4, code = lead & 0x07u;
    else
        return 0;

    // A sequence cut off by the end of the input counts as invalid.
    if (length > available)
        return 0;
    for (size_t k = 1; k < length; ++k)
    {
        if ((bytes[k] & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (bytes[k] & 0x3fu);
    }

    // These are the smallest code points each length may carry; anything below is an overlong
    // form. Example: C0 80 decodes to 0 with length 2, which is below 0x80, so it is rejected.
    static constexpr uint32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
    if (code < smallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}
} // namespace

juce::String stringFromUtf8Bytes (const char* bytes, size_t numBytes)
{
    const auto* in = reinterpret_cast<const uint8_t*> (bytes);
    juce::MemoryOutputStream out;
    bool changed = false;

    for (size_t i = 0; i < numBytes && in[i] != 0;)
    {
        if (const size_t length = validSequenceLength (in + i, numBytes - i); length > 0)
        {
            out.write (in + i, length);
            i += length;
        }
        else
        {
            // Only the lead byte is replaced and the next byte is examined afresh, so C0 80 yields
            // two replacement characters.
            out.write ("\xef\xbf\xbd", 3);
            changed = true;
            ++i;
        }
    }

    // With nothing replaced, the output equals the input up to the first zero, so the original
    // bytes are decoded directly.
    if (! changed)
        return juce::String::fromUTF8 (bytes, static_cast<int> (out.getDataSize()));
    return juce::String::fromUTF8 (static_cast<const char*> (out.getData()), static_cast<int> (out.getDataSize()));
}

juce::String stringFromUtf8Bytes (const char* zeroTerminated)
{
    return zeroTerminated != nullptr ? stringFromUtf8Bytes (zeroTerminated, std::strlen (zeroTerminated))
                                     : juce::String();
}

bool isValidUtf8 (const char* bytes, size_t numBytes) noexcept
{
    const auto* in = reinterpret_cast<const uint8_t*> (bytes);
    for (size_t i = 0; i < numBytes;)
    {
        const size_t length = validSequenceLength (in + i, numBytes - i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}
} // namespace fondline
