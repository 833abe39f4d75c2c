/*
 * Converts between the binary patch chunk stream and its line-oriented text form. kindOfTag
 * decides how each four-character tag's value is encoded in both directions. toText walks chunks
 * made of a tag, a little-endian 32-bit word and, for texts and point lists, a payload of that
 * many bytes, and prints one line per chunk. toBinary splits the text into lines, checks each for
 * UTF-8 without zero bytes, and passes the trimmed line to parseLine, which parses the value with
 * LineReader and writes the chunk. formatFloat with readFloat, and appendQuoted with readQuoted,
 * are paired so that stored bytes survive a round trip.
 */
#include "synth/patch/PatchText.h"

#include "engine/Utf8Text.h"
#include "engine/readAndWriteDataChunk.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace fondline
{
namespace PatchText
{
namespace
{
bool isIndexed (const char* tag, const char* prefix) noexcept
{
    // Accepts a three-character prefix followed by 1..9, so "SLD3" matches and "SLD0" does not.
    return std::memcmp (tag, prefix, 3) == 0 && tag[3] >= '1' && tag[3] <= '9';
}

bool isOneOf (const char* tag, std::initializer_list<const char*> tags) noexcept
{
    // Compares exactly four bytes, so tag must have four readable bytes.
    for (const char* t : tags)
        if (std::memcmp (tag, t, 4) == 0)
            return true;
    return false;
}

//==============================================================================
// Writing

void appendQuoted (juce::MemoryOutputStream& quoted, const uint8_t* bytes, size_t length)
{
    // Validity is judged over the whole text: if any of it is invalid, every byte from 0x80 up is
    // escaped; otherwise multibyte characters are written as they are.
    const bool validUtf8 = isValidUtf8 (reinterpret_cast<const char*> (bytes), length);

    quoted << '"';
    for (size_t i = 0; i < length; ++i)
    {
        const uint8_t c = bytes[i];
        switch (c)
        {
            case '"':
                quoted << "\\\"";
                break;
            case '\\':
                quoted << "\\\\";
                break;
            case '\n':
                quoted << "\\n";
                break;
            case '\r':
                quoted << "\\r";
                break;
            case '\t':
                quoted << "\\t";
                break;
            default:
                // Control bytes and DEL become two hex digits, e.g. 0x1b becomes \x1b, which
                // readQuoted reads back.
                if (c < 0x20 || c == 0x7f || (c >= 0x80 && ! validUtf8))
                    quoted << "\\x" << juce::String::toHexString (static_cast<int> (c)).paddedLeft ('0', 2);
                else
                    quoted.writeByte (static_cast<char> (c));
        }
    }
    quoted << '"';
}

int32_t readInt32 (const uint8_t* p) noexcept
{
    // Little-endian whatever the platform's byte order.
    return static_cast<int32_t> (juce::ByteOrder::littleEndianInt (p));
}

//==============================================================================
// Reading

bool isBlank (char c) noexcept
{
    // Only space and tab; toBinary has already cut lines at CR and LF.
    return c == ' ' || c == '\t';
}

/** A cursor over the bytes of one line of patch text (valid UTF-8, no zero byte). */
struct LineReader
{
    // The next unread byte; it only moves forward, towards end, which is one past the line's last
    // byte.
    const char* p;
    const char* end;

    void skipBlanks() noexcept
    {
        while (p < end && isBlank (*p))
            ++p;
    }

    bool atEnd() noexcept
    {
        // Blanks before the end are skipped, so trailing blanks are accepted.
        skipBlanks();
        return p == end;
    }

    bool expect (char c) noexcept
    {
        skipBlanks();
        if (p == end || *p != c)
            return false;
        ++p;
        return true;
    }

    /** An optionally signed decimal integer of at most 11 characters. */
    bool readInteger (int64_t& value) noexcept
    {
        skipBlanks();
        const char* start = p;
        if (p < end && (*p == '-' || *p == '+'))
            ++p;
        const char* digits = p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        // Eleven characters hold a sign plus ten digits, enough for any 32-bit value. With that
        // limit the int64 parse cannot overflow, and parseLine checks the 32-bit range. A sign
        // with no digits fails.
        if (p == digits || p - start > 11)
            return false;
        std::from_chars (digits, p, value);
        // The digits are parsed without the sign and negated afterwards, e.g. "-2147483648" reads
        // 2147483648 and then negates it.
        if (*start == '-')
            value = -value;
        return true;
    }

    /** A decimal number (or inf, nan) that a 32-bit float holds: a value
        beyond its range is refused, not stored as infinity. */
    bool readFloat (float& value) noexcept
    {
        skipBlanks();
        const char* start = p;
        // The token runs to the next blank; anything after it is left for atEnd to refuse.
        while (p < end && ! isBlank (*p))
            ++p;
        const char* first = start;
        // A lone "+" keeps its sign and fails, and "+-1" keeps it and fails too.
        if (p - first > 1 && *first == '+' && first[1] != '-')
            ++first; // from_chars refuses a leading '+'

        // nan(0xXXXXXXXX): a NaN with its stored bits, payload and sign.
        constexpr size_t nanBitsLength = 15;
        // 15 characters: "nan(0x", eight hex digits and ")". The hex parse must use all eight,
        // e.g. "nan(0x7fc00001)". Bits that do not form a NaN are refused.
        if (static_cast<size_t> (p - first) == nanBitsLength && std::memcmp (first, "nan(0x", 6) == 0
            && first[nanBitsLength - 1] == ')')
        {
            uint32_t bits = 0;
            const auto hex = std::from_chars (first + 6, first + nanBitsLength - 1, bits, 16);
            if (hex.ec != std::errc() || hex.ptr != first + nanBitsLength - 1)
                return false;
            std::memcpy (&value, &bits, sizeof (value));
            return std::isnan (value);
        }

        // An out-of-range value comes back as an error here, so it is refused rather than stored
        // as infinity. The pointer check makes the whole token the number.
        const auto result = std::from_chars (first, p, value);
        return result.ec == std::errc() && result.ptr == p;
    }

    bool readQuoted (juce::MemoryBlock& bytes, juce::String& error)
    {
        // With no opening quote, error stays empty and parseLine supplies its own message.
        if (! expect ('"'))
            return false;

        juce::MemoryOutputStream out (bytes, false);
        while (p < end)
        {
            const char c = *p++;
            if (c == '"')
                return true;
            if (c != '\\')
            {
                out.writeByte (c);
                continue;
            }
            // A backslash at the very end falls through to "unterminated text".
            if (p == end)
                break;
            const char e = *p++;
            switch (e)
            {
                case '"':
                case '\\':
                    out.writeByte (e);
                    break;
                case 'n':
                    out.writeByte ('\n');
                    break;
                case 'r':
                    out.writeByte ('\r');
                    break;
                case 't':
                    out.writeByte ('\t');
                    break;
                case 'x':
                {
                    int byte = 0;
                    // Exactly two hex digits must follow; upper and lower case both read.
                    if (end - p < 2 || std::from_chars (p, p + 2, byte, 16).ptr != p + 2)
                    {
                        error = "bad \\x escape";
                        return false;
                    }
                    p += 2;
                    out.writeByte (static_cast<char> (byte));
                    break;
                }
                default:
                    // The rest of the line is decoded so that the quoted escape character is whole
                    // even when it is multibyte.
                    error = "unknown escape \\"
                            + stringFromUtf8Bytes (p - 1, static_cast<size_t> (end - p + 1)).substring (0, 1);
                    return false;
            }
        }
        error = "unterminated text";
        return false;
    }
};

bool parseLine (const char* line, const char* lineEnd, juce::MemoryBlock& binary, juce::String& error)
{
    const char* tagEnd = line;
    // The tag is the first blank-delimited word; the caller has already skipped leading blanks.
    while (tagEnd < lineEnd && ! isBlank (*tagEnd))
        ++tagEnd;
    const auto word = stringFromUtf8Bytes (line, static_cast<size_t> (tagEnd - line));

    char tag[5] = {};
    // Only a word of exactly four uppercase letters or digits reaches kindOfTag, which reads four
    // bytes.
    const bool fourCharacters = tagEnd - line == 4 && word.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    if (fourCharacters)
        std::memcpy (tag, line, 4);
    const auto kind = fourCharacters ? kindOfTag (tag) : std::nullopt;
    if (! kind)
    {
        error = "unknown tag " + word;
        return false;
    }

    LineReader reader { tagEnd, lineEnd };
    const juce::String tagText (tag);
    switch (*kind)
    {
        case Kind::text:
        {
            juce::MemoryBlock bytes;
            if (! reader.readQuoted (bytes, error))
            {
                if (error.isEmpty())
                    error = tagText + " takes a text in double quotes";
                return false;
            }
            if (! reader.atEnd())
            {
                error = "unexpected characters after the text";
                return false;
            }
            // Stored texts end in a zero byte, which toText requires.
            bytes.append ("", 1); // the terminating zero
            writeDataChunk (binary, tag, bytes.getData(), bytes.getSize());
            return true;
        }
        case Kind::integer:
        {
            int64_t value = 0;
            // The 64-bit read lets out-of-range values be refused here rather than wrap.
            if (! reader.readInteger (value) || ! reader.atEnd() || value < INT32_MIN || value > INT32_MAX)
            {
                error = tagText + " takes a 32-bit integer";
                return false;
            }
            writeIntChunk (binary, tag, static_cast<int32_t> (value));
            return true;
        }
        case Kind::floating:
        {
            float value = 0.0f;
            if (! reader.readFloat (value) || ! reader.atEnd())
            {
                error = tagText + " takes a number within the range of a 32-bit float";
                return false;
            }
            writeFloatChunk (binary, tag, value);
            return true;
        }
        case Kind::points:
        {
            juce::MemoryOutputStream points;
            // Blanks may sit around the parentheses and the comma. A line with no pairs writes an
            // empty point chunk.
            while (! reader.atEnd())
            {
                int64_t x = 0, y = 0;
                if (! (reader.expect ('(') && reader.readInteger (x) && reader.expect (',') && reader.readInteger (y)
                       && reader.expect (')'))
                    || x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
                {
                    error = tagText + " takes (x, y) pairs of 32-bit integers";
                    return false;
                }
                // OutputStream::writeInt writes little-endian, which matches readInt32 in toText.
                points.writeInt (static_cast<int> (x));
                points.writeInt (static_cast<int> (y));
            }
            writeDataChunk (binary, tag, points.getData(), points.getDataSize());
            return true;
        }
    }
    // Reached only if kind held a value outside the enumeration.
    return false;
}
} // namespace

//==============================================================================
std::optional<Kind> kindOfTag (const char* tag) noexcept
{
    // One table serves both directions: toBinary rejects a word it does not know and toText
    // rejects a chunk it does not know.
    if (isOneOf (tag, { "PGNM", "PTNG", "PTNH", "WVFM", "FREQ", "RESO", "HELP" }) || isIndexed (tag, "VCO")
        || isIndexed (tag, "EXP"))
        return Kind::text;
    if (isOneOf (tag, { "CATG", "FACT", "FTYP", "POLY", "SPMN", "RTRG", "RELP" }))
        return Kind::integer;
    if (isOneOf (tag, { "PORT", "POLS", "VOLU" }) || isIndexed (tag, "SLD"))
        return Kind::floating;
    if (isIndexed (tag, "WAV") || isIndexed (tag, "GGG") || isIndexed (tag, "ENV") || isIndexed (tag, "REL"))
        return Kind::points;
    return std::nullopt;
}

juce::String formatFloat (float value)
{
    // A NaN other than the two that "nan" and "-nan" read back as keeps its
    // bits, so that a patch dumps and builds back byte for byte.
    if (std::isnan (value))
    {
        uint32_t bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        // The mask drops the sign; 0x7fc00000 is the default quiet NaN, which to_chars prints as
        // "nan" or "-nan". Bits 0x7fc00001 give "nan(0x7fc00001)".
        if ((bits & 0x7fffffffu) != 0x7fc00000u)
            return "nan(0x" + juce::String::toHexString (static_cast<juce::int64> (bits)).paddedLeft ('0', 8) + ")";
    }

    char text[64];
    // Fixed format without a precision gives the shortest form that reads back exactly; even the
    // smallest subnormal, at about 48 characters, fits in 64.
    const auto result = std::to_chars (text, text + sizeof (text), value, std::chars_format::fixed);
    juce::String s (text, static_cast<size_t> (result.ptr - text));
    // A whole finite number gets its point, e.g. 3.0f prints "3" and becomes "3.0"; inf is left as
    // it is.
    if (std::isfinite (value) && ! s.containsChar ('.'))
        s << ".0";
    return s;
}

bool toBinary (const void* text, size_t size, juce::MemoryBlock& binary, juce::String& error)
{
    const auto* bytes = static_cast<const char*> (text);
    const char* const end = bytes + size;
    const char* line = bytes;
    if (size >= 3 && std::memcmp (bytes, "\xef\xbb\xbf", 3) == 0)
        line += 3; // a byte-order mark

    for (int number = 1; line < end; ++number)
    {
        // Lines end with \n, \r\n or \r.
        const char* lineEnd = line;
        // For "A\r\nB" the line ends at the \r (index 1), and next then passes both the \r and the
        // \n to reach index 3. After a \n, a following \r starts a new, empty line.
        while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\r')
            ++lineEnd;
        const char* next = lineEnd;
        if (next < end && *next == '\r')
            ++next;
        if (next < end && *next == '\n' && (next == lineEnd || next[-1] == '\r'))
            ++next;

        auto fail = [&] (const juce::String& reason)
        {
            error = "line " + juce::String (number) + ": " + reason;
            return false;
        };

        // Zero bytes are reported before UTF-8 validity, so their message is the specific one.
        if (std::memchr (line, 0, static_cast<size_t> (lineEnd - line)) != nullptr)
            return fail ("a zero byte (patch text is UTF-8 text)");
        if (! isValidUtf8 (line, static_cast<size_t> (lineEnd - line)))
            return fail ("not valid UTF-8");

        LineReader reader { line, lineEnd };
        // Blank lines and lines whose first non-blank character is # write nothing.
        if (! reader.atEnd() && *reader.p != '#')
        {
            const char* last = lineEnd;
            // Trailing blanks are trimmed so that parseLine sees the value's exact end.
            while (last > reader.p && isBlank (last[-1]))
                --last;
            juce::String reason;
            if (! parseLine (reader.p, last, binary, reason))
                return fail (reason);
        }
        line = next;
    }
    return true;
}

bool toBinary (const juce::String& text, juce::MemoryBlock& binary, juce::String& error)
{
    // The byte count excludes the terminating zero.
    return toBinary (text.toRawUTF8(), text.getNumBytesAsUTF8(), binary, error);
}

bool toText (const void* data, size_t size, juce::String& text, juce::String& error)
{
    const auto* bytes = static_cast<const uint8_t*> (data);
    size_t pos = 0;

    // Lines are built as bytes: appending to a juce::String copies it, which
    // made a long point list take quadratic time.
    juce::MemoryOutputStream out;
    auto finish = [&] (bool complete)
    {
        // The collected bytes are decoded once and appended to whatever text already holds.
        text += juce::String::fromUTF8 (static_cast<const char*> (out.getData()), static_cast<int> (out.getDataSize()));
        return complete;
    };
    auto fail = [&] (const juce::String& reason)
    {
        // pos is the offset of the start of the chunk that failed.
        error = "byte " + juce::String (pos) + ": " + reason;
        return finish (false);
    };

    while (pos < size)
    {
        const size_t remaining = size - pos;
        // Every chunk has a 4-byte tag and a 4-byte word.
        if (remaining < 8)
            return fail (juce::String (remaining) + " bytes left, too few for a chunk");

        const char tag[5] = { static_cast<char> (bytes[pos]), static_cast<char> (bytes[pos + 1]),
                              static_cast<char> (bytes[pos + 2]), static_cast<char> (bytes[pos + 3]), 0 };
        const auto kind = kindOfTag (tag);
        if (! kind)
            return fail ("unknown chunk");

        const uint8_t* word = bytes + pos + 4;
        juce::MemoryOutputStream line;
        line << tag;

        // Integer and float chunks hold their value in the word itself and have no payload.
        if (*kind == Kind::integer || *kind == Kind::floating)
        {
            if (*kind == Kind::integer)
                line << ' ' << readInt32 (word);
            else
            {
                // The float is copied bit for bit so that NaN payloads reach formatFloat.
                const uint32_t raw = juce::ByteOrder::littleEndianInt (word);
                float value;
                std::memcpy (&value, &raw, sizeof (value));
                line << ' ' << formatFloat (value);
            }
            pos += 8;
        }
        else
        {
            const int32_t count = readInt32 (word);
            // remaining is at least 8 here, so the subtraction cannot wrap. With 20 bytes left, a
            // count of 13 exceeds 12 and fails.
            if (count < 0 || static_cast<size_t> (count) > remaining - 8)
            {
                return fail (juce::String (tag) + " runs past the end");
            }
            const uint8_t* payload = word + 4;

            if (*kind == Kind::text)
            {
                // Stored texts end with a zero byte, which the text form leaves implicit.
                if (count == 0 || payload[count - 1] != 0
                    || std::memchr (payload, 0, static_cast<size_t> (count) - 1) != nullptr)
                {
                    return fail (juce::String (tag) + " is not one zero-terminated text");
                }
                line << ' ';
                appendQuoted (line, payload, static_cast<size_t> (count) - 1);
            }
            else
            {
                // Each point is two 32-bit integers, 8 bytes.
                if (count % 8 != 0)
                {
                    return fail (juce::String (tag) + " is not a list of points");
                }
                for (int32_t i = 0; i < count; i += 8)
                    line << " (" << readInt32 (payload + i) << ", " << readInt32 (payload + i + 4) << ")";
            }
            // Skips the tag, the word and the payload.
            pos += 8 + static_cast<size_t> (count);
        }

        line << '\n';
        out.write (line.getData(), line.getDataSize());
    }
    return finish (true);
}
} // namespace PatchText
} // namespace fondline
