/*
 * Converts patch data between a run of tagged binary chunks and a text form with one chunk per
 * line, such as PORT 0.5 or WAV1 (0, 0) (100, 5). Both directions ask kindOfTag which of four
 * kinds a four-character tag holds, so they accept the same tags. toText walks the bytes and
 * decodes each chunk into a line, while toBinary splits the text into lines and has parseLine
 * append one chunk per line, with LineReader consuming the value. Each direction stops at the
 * first problem and reports it by byte offset or by line number.
 */
#include "PatchText.h"

#include "engine/readAndWriteDataChunk.h"

#include <charconv>
#include <cstring>

namespace PatchText
{
namespace
{
// The tag needs four readable characters: the first three must match and the fourth must be a
// digit from 1 to 9, so VCO3 and SLD9 match while VCO0 does not.
bool isIndexed (const char* tag, const char* prefix) noexcept
{
    return std::memcmp (tag, prefix, 3) == 0 && tag[3] >= '1' && tag[3] <= '9';
}

bool isOneOf (const char* tag, std::initializer_list<const char*> tags) noexcept
{
    // Exactly four bytes are compared, so every tag in the list is four characters long.
    for (const char* t : tags)
        if (std::memcmp (tag, t, 4) == 0)
            return true;
    return false;
}

//==============================================================================
// Writing

void appendQuoted (juce::String& out, const uint8_t* bytes, size_t length)
{
    // Validity is judged once for the whole text: if the text is valid UTF-8, every byte from 0x80
    // up passes through raw; otherwise each such byte becomes a two-digit \x escape, so é stays é
    // but a lone byte 0xE9 is escaped.
    const bool validUtf8 =
        juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (bytes), static_cast<int> (length));

    juce::MemoryOutputStream quoted;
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
                if (c < 0x20 || c == 0x7f || (c >= 0x80 && ! validUtf8))
                    quoted << "\\x" << juce::String::toHexString (static_cast<int> (c)).paddedLeft ('0', 2);
                else
                    quoted.writeByte (static_cast<char> (c));
        }
    }
    quoted << '"';
    out << juce::String::fromUTF8 (static_cast<const char*> (quoted.getData()),
                                   static_cast<int> (quoted.getDataSize()));
}

int32_t readInt32 (const uint8_t* p) noexcept
{
    return static_cast<int32_t> (juce::ByteOrder::littleEndianInt (p));
}

//==============================================================================
// Reading

/** A cursor over one line of patch text. */
struct LineReader
{
    // Points into the line being parsed, and each read skips leading blanks first.
    juce::String::CharPointerType p;

    void skipBlanks()
    {
        while (*p == ' ' || *p == '\t')
            ++p;
    }

    bool atEnd()
    {
        skipBlanks();
        return p.isEmpty();
    }

    bool expect (juce::juce_wchar c)
    {
        skipBlanks();
        if (*p != c)
            return false;
        ++p;
        return true;
    }

    bool readInteger (int64_t& value)
    {
        skipBlanks();
        auto start = p;
        if (*p == '-' || *p == '+')
            ++p;
        if (! p.isDigit())
            return false;
        while (p.isDigit())
            ++p;
        const auto digits = juce::String (start, p);
        value = digits.getLargeIntValue();
        // Allowing at most 11 characters, sign included, keeps the value within int64 and still
        // admits -2147483648; callers check the 32-bit range, so 12345678901 is read here but
        // rejected by them, while 000000000001 fails here.
        return digits.length() <= 11;
    }

    bool readFloat (float& value)
    {
        skipBlanks();
        auto start = p;
        // The value is the whole blank-delimited word, so 1.5) fails as a number instead of
        // leaving ) behind.
        while (! p.isEmpty() && *p != ' ' && *p != '\t')
            ++p;
        const auto word = juce::String (start, p).toStdString();
        if (word.empty())
            return false;
        const auto result = std::from_chars (word.data(), word.data() + word.size(), value);
        if (result.ec == std::errc() && result.ptr == word.data() + word.size())
            return true;
        // from_chars refuses a leading '+', and reports values beyond float range
        char* end = nullptr;
        value = std::strtof (word.c_str(), &end);
        return end == word.c_str() + word.size();
    }

    bool readQuoted (juce::MemoryBlock& bytes, juce::String& error)
    {
        // A missing opening quote returns false with error left empty, and the caller then
        // supplies its own message.
        if (! expect ('"'))
            return false;

        juce::MemoryOutputStream out (bytes, false);
        for (;;)
        {
            const auto c = p.getAndAdvance();
            if (c == 0)
            {
                error = "unterminated text";
                return false;
            }
            if (c == '"')
                return true;
            if (c != '\\')
            {
                // Plain characters go into the block as text, while each escape writes one raw
                // byte, so \x can produce any byte, including a zero that toText would later
                // refuse inside a text.
                out << juce::String::charToString (c);
                continue;
            }
            const auto e = p.getAndAdvance();
            switch (e)
            {
                case '"':
                    out.writeByte ('"');
                    break;
                case '\\':
                    out.writeByte ('\\');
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
                    juce::String hex = juce::String::charToString (p.getAndAdvance());
                    hex += juce::String::charToString (p.getAndAdvance());
                    // Exactly two hex digits are needed, so \x7 followed by a quote fails, and two
                    // digits give a byte from 0 to 255.
                    if (! hex.containsOnly ("0123456789abcdefABCDEF") || hex.length() != 2)
                    {
                        error = "bad \\x escape";
                        return false;
                    }
                    out.writeByte (static_cast<char> (hex.getHexValue32()));
                    break;
                }
                default:
                    error = "unknown escape \\" + juce::String::charToString (e);
                    return false;
            }
        }
    }
};

bool parseLine (const juce::String& line, juce::MemoryBlock& binary, juce::String& error)
{
    const juce::String tagText = line.substring (0, 4);
    const auto tag = tagText.toStdString();
    // A tag is exactly four uppercase letters or digits, so a lowercase pgnm is unknown.
    const auto kind = tagText.length() == 4 && tagText.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
                          ? kindOfTag (tag.c_str())
                          : std::nullopt;
    if (! kind)
    {
        error = "unknown tag " + line.upToFirstOccurrenceOf (" ", false, false);
        return false;
    }

    LineReader reader { line.getCharPointer() + 4 };
    // The tag must be followed by a blank or the end of the line: PORTA 1 yields PORT as its first
    // four characters but fails here as the unknown tag PORTA.
    if (! reader.p.isEmpty() && *reader.p != ' ' && *reader.p != '\t')
    {
        error = "unknown tag " + line.upToFirstOccurrenceOf (" ", false, false);
        return false;
    }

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
            bytes.append ("", 1); // the terminating zero
            writeDataChunk (binary, tag.c_str(), bytes.getData(), bytes.getSize());
            return true;
        }
        case Kind::integer:
        {
            int64_t value = 0;
            if (! reader.readInteger (value) || ! reader.atEnd() || value < INT32_MIN || value > INT32_MAX)
            {
                error = tagText + " takes a 32-bit integer";
                return false;
            }
            writeIntChunk (binary, tag.c_str(), static_cast<int32_t> (value));
            return true;
        }
        case Kind::floating:
        {
            float value = 0.0f;
            if (! reader.readFloat (value) || ! reader.atEnd())
            {
                error = tagText + " takes a number";
                return false;
            }
            writeFloatChunk (binary, tag.c_str(), value);
            return true;
        }
        case Kind::points:
        {
            juce::MemoryOutputStream points;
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
                // writeInt writes little-endian, which is the order readInt32 expects when the
                // chunk is turned back into text.
                points.writeInt (static_cast<int> (x));
                points.writeInt (static_cast<int> (y));
            }
            writeDataChunk (binary, tag.c_str(), points.getData(), points.getDataSize());
            return true;
        }
    }
    return false;
}
} // namespace

//==============================================================================
std::optional<Kind> kindOfTag (const char* tag) noexcept
{
    // Only the first four characters of tag are read; any other tag, including a known prefix with
    // digit 0, gives no kind and is an error in both directions.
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
    char text[64];
    // Without a precision, to_chars gives the shortest fixed text that reads back as the same
    // float, so 3.0f prints 3 and then gains .0, while infinities and NaN get no .0.
    const auto result = std::to_chars (text, text + sizeof (text), value, std::chars_format::fixed);
    juce::String s (text, static_cast<size_t> (result.ptr - text));
    if (std::isfinite (value) && ! s.containsChar ('.'))
        s << ".0";
    return s;
}

bool toBinary (const juce::String& text, juce::MemoryBlock& binary, juce::String& error)
{
    juce::StringArray lines;
    lines.addLines (text);
    // Lines are numbered from 1 over all lines, blank and comment lines included, so the error
    // names the line as it appears in the text.
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trimEnd();
        // Only a line whose first non-blank character is # is a comment; a # anywhere else is
        // parsed like any other character.
        if (line.trimStart().isEmpty() || line.trimStart().startsWithChar ('#'))
            continue;
        juce::String reason;
        // binary is never cleared here, so a failing line returns after the lines before it have
        // already been written into binary.
        if (! parseLine (line.trimStart(), binary, reason))
        {
            error = "line " + juce::String (i + 1) + ": " + reason;
            return false;
        }
    }
    return true;
}

bool toText (const void* data, size_t size, juce::String& text, juce::String& error)
{
    const auto* bytes = static_cast<const uint8_t*> (data);
    // Offsets in errors count bytes from the start of data. Each chunk is a four-byte tag and a
    // four-byte little-endian word, which holds the value itself for integers and floats, or the
    // byte count of the payload that follows for texts and points.
    size_t pos = 0;

    while (pos < size)
    {
        const size_t remaining = size - pos;
        // Fewer than eight bytes cannot hold a tag and its word, so a trailing fragment is
        // reported instead of read.
        if (remaining < 8)
        {
            error = "byte " + juce::String (pos) + ": " + juce::String (remaining) + " bytes left, too few for a chunk";
            return false;
        }

        const char tag[5] = { static_cast<char> (bytes[pos]), static_cast<char> (bytes[pos + 1]),
                              static_cast<char> (bytes[pos + 2]), static_cast<char> (bytes[pos + 3]), 0 };
        const auto kind = kindOfTag (tag);
        if (! kind)
        {
            error = "byte " + juce::String (pos) + ": unknown chunk";
            return false;
        }

        const uint8_t* word = bytes + pos + 4;
        juce::String line (tag);
        line << ' ';

        if (*kind == Kind::integer || *kind == Kind::floating)
        {
            if (*kind == Kind::integer)
                line << readInt32 (word);
            else
            {
                const uint32_t raw = juce::ByteOrder::littleEndianInt (word);
                float value;
                std::memcpy (&value, &raw, sizeof (value));
                line << formatFloat (value);
            }
            pos += 8;
        }
        else
        {
            const int32_t count = readInt32 (word);
            if (count < 0 || static_cast<size_t> (count) > remaining - 8)
            {
                error = "byte " + juce::String (pos) + ": " + tag + " runs past the end";
                return false;
            }
            const uint8_t* payload = word + 4;

            // The zero must be the payload's last byte and its only one: a count of 6 holding
            // Hello and a zero gives "Hello", while a zero placed earlier, or none at all, is
            // refused.
            if (*kind == Kind::text)
            {
                // Stored texts end with a zero byte, which the text form leaves implicit.
                if (count == 0 || payload[count - 1] != 0
                    || std::memchr (payload, 0, static_cast<size_t> (count) - 1) != nullptr)
                {
                    error = "byte " + juce::String (pos) + ": " + tag + " is not one zero-terminated text";
                    return false;
                }
                appendQuoted (line, payload, static_cast<size_t> (count) - 1);
            }
            else
            {
                // Each point is two int32 values, so 16 bytes print as two pairs, such as (0, 0)
                // (100, 5).
                if (count % 8 != 0)
                {
                    error = "byte " + juce::String (pos) + ": " + tag + " is not a list of points";
                    return false;
                }
                for (int32_t i = 0; i < count; i += 8)
                    line << (i > 0 ? " (" : "(") << readInt32 (payload + i) << ", " << readInt32 (payload + i + 4)
                         << ")";
            }
            pos += 8 + static_cast<size_t> (count);
        }

        // trimEnd drops the blank after the tag when a points list is empty, and text is only
        // appended to, never cleared.
        text << line.trimEnd() << '\n';
    }
    return true;
}
} // namespace PatchText
