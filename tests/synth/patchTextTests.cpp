// The patch text form: values, escapes, errors, and byte-exact round trips.

#include "engine/Utf8Text.h"
#include "synth/patch/PatchText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace fondline;

TEST (PatchText, ValuesAndEscapesRoundTripByteForByte)
{
    // The text covers escaped quotes, backslash, \n, \t and \x01, non-ASCII UTF-8, the 32-bit
    // integer extremes, a negative zero, a curve tag with no points and an empty HELP text.
    const juce::String text =
        juce::String (juce::CharPointer_UTF8 ("PGNM \"a \\\"q\\\" \\\\ \\n\\t\\x01 \xc3\xa9\"\n"
                                              "CATG -3\nPORT 0.110526\nPOLS 1.0\nVOLU -0.0\n"
                                              "SLD1 1e-07\nWAV1 (0, -5) (2147483647, -2147483648)\n"
                                              "GGG1\nHELP \"\"\n"));
    juce::MemoryBlock binary;
    juce::String error;
    ASSERT_TRUE (PatchText::toBinary (text, binary, error)) << error;

    juce::String back;
    ASSERT_TRUE (PatchText::toText (binary.getData(), binary.getSize(), back, error)) << error;
    // Everything before SLD1 must come back as the identical text; SLD1 is written as 1e-07 but
    // comes back in plain decimal form, so past that point only the binary is compared.
    EXPECT_EQ (back.upToFirstOccurrenceOf ("SLD1", false, false), text.upToFirstOccurrenceOf ("SLD1", false, false));
    EXPECT_TRUE (back.contains ("SLD1 0.0000001\n")); // floats are written as plain decimals

    juce::MemoryBlock again;
    ASSERT_TRUE (PatchText::toBinary (back, again, error)) << error;
    // Rebuilding from the dump gives identical bytes, so text to binary to text to binary is
    // stable.
    EXPECT_EQ (again, binary);
}

TEST (PatchText, FloatsAreTheShortestDecimalWithAPoint)
{
    // The output always has a decimal point (12 becomes "12.0"), and 0.1f prints as "0.1" although
    // the float is not exactly one tenth, so the fewest digits that read back to the same float
    // are used.
    EXPECT_EQ (PatchText::formatFloat (0.0f), "0.0");
    EXPECT_EQ (PatchText::formatFloat (0.5f), "0.5");
    EXPECT_EQ (PatchText::formatFloat (0.110526f), "0.110526");
    EXPECT_EQ (PatchText::formatFloat (12.0f), "12.0");
    EXPECT_EQ (PatchText::formatFloat (0.1f), "0.1");
}

TEST (PatchText, ANanKeepsItsBitsThroughDumpAndBuild)
{
    // Each nan(0x...) form carries a full 32-bit pattern, with and without the sign bit set, and
    // the dump must give back the identical text.
    for (const char* nan : { "nan(0x7fc00123)", "nan(0xff800001)", "nan(0x7fffffff)" })
    {
        const juce::String text = "SLD1 " + juce::String (nan) + "\n";
        juce::MemoryBlock binary;
        juce::String error;
        ASSERT_TRUE (PatchText::toBinary (text, binary, error)) << nan << ": " << error;

        juce::String back;
        ASSERT_TRUE (PatchText::toText (binary.getData(), binary.getSize(), back, error)) << error;
        EXPECT_EQ (back, text);
    }

    // The plain forms stay as they were; the bits of a number that is no NaN, or not hex, are refused.
    EXPECT_EQ (PatchText::formatFloat (std::numeric_limits<float>::quiet_NaN()), "nan");
    // A NaN with its sign bit set prints as "-nan".
    EXPECT_EQ (PatchText::formatFloat (-std::numeric_limits<float>::quiet_NaN()), "-nan");
    for (const char* bad : { "SLD1 nan(0x3f800000)\n", "SLD1 nan(0x7fc0012g)\n" })
    {
        juce::MemoryBlock binary;
        juce::String error;
        EXPECT_FALSE (PatchText::toBinary (juce::String (bad), binary, error)) << bad;
    }
}

TEST (PatchText, ErrorsNameTheLine)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        { "PGNM \"ok\"\nXXXX 1\n", "line 2: unknown tag XXXX" },
        { "CATG one\n", "line 1: CATG takes a 32-bit integer" },
        { "CATG 4294967296\n", "line 1: CATG takes a 32-bit integer" },
        { "PORT fast\n", "line 1: PORT takes a number within the range of a 32-bit float" },
        { "VOLU 1e39\n", "line 1: VOLU takes a number within the range of a 32-bit float" },
        { "PGNM \"caf\xe9\"\n", "line 1: not valid UTF-8" },
        { "VOLU 1\xff\n", "line 1: not valid UTF-8" },
        { "PGNM unquoted\n", "line 1: PGNM takes a text in double quotes" },
        { "PGNM \"open\n", "line 1: unterminated text" },
        { "PGNM \"a\" b\n", "line 1: unexpected characters after the text" },
        { "HELP \"\\q\"\n", "line 1: unknown escape \\q" },
        { "WAV1 (0, 1) (2\n", "line 1: WAV1 takes (x, y) pairs of 32-bit integers" },
        { "VCO0 \"f\"\n", "line 1: unknown tag VCO0" },
        { "\n# comment\nPGNMx \"a\"\n", "line 3: unknown tag PGNMx" },
    };
    for (const auto& c : cases)
    {
        juce::MemoryBlock binary;
        juce::String error;
        // The length is passed explicitly so the bytes reach the parser raw, invalid UTF-8
        // included.
        EXPECT_FALSE (PatchText::toBinary (c.text, std::strlen (c.text), binary, error)) << c.text;
        EXPECT_EQ (error, c.error) << c.text;
    }
}

TEST (PatchText, ZeroBytesAreRefusedAndAByteOrderMarkIsPassedOver)
{
    juce::MemoryBlock binary;
    juce::String error;
    EXPECT_FALSE (PatchText::toBinary ("PGNM \"a\"\n\0HELP \"b\"\n", 19, binary, error));
    EXPECT_EQ (error, "line 2: a zero byte (patch text is UTF-8 text)");

    juce::MemoryBlock withMark, without;
    // The three marker bytes, a CRLF line end and a last line without a newline make 19 bytes; the
    // result must equal the 15-byte plain form.
    ASSERT_TRUE (PatchText::toBinary ("\xef\xbb\xbfPGNM \"a\"\r\nCATG 1", 19, withMark, error)) << error;
    ASSERT_TRUE (PatchText::toBinary ("PGNM \"a\"\nCATG 1", 15, without, error)) << error;
    EXPECT_EQ (withMark, without);
}

TEST (PatchText, DumpStopsAtTheFirstChunkItCannotRead)
{
    juce::MemoryBlock binary;
    juce::String error, text;
    ASSERT_TRUE (PatchText::toBinary ("CATG 1\nWAV1 (0, 0)\n", binary, error));
    // Dropping the last byte cuts into WAV1's only point; the dump keeps the text of chunks
    // already read and names the failing chunk with a byte offset.
    binary.setSize (binary.getSize() - 1);
    EXPECT_FALSE (PatchText::toText (binary.getData(), binary.getSize(), text, error));
    EXPECT_EQ (text, "CATG 1\n");
    EXPECT_EQ (error, "byte 8: WAV1 runs past the end");
}

TEST (PatchText, RandomTextNeverCrashes)
{
    // The pieces are fragments of the syntax, including a lone UTF-8 lead byte and a lone
    // continuation byte, so many inputs are invalid; the seed keeps the runs repeatable.
    juce::Random random (7);
    const char* const pieces[] = { "PGNM ", "CATG ", "SLD1 ", "WAV2 ", "\"", "\\", "\\x", "(", ")",    ",",
                                   " ",     "1",     "-",     ".",     "e",  "\n", "#",   "9", "\xc3", "\xa9" };
    for (int round = 0; round < 5000; ++round)
    {
        std::string text;
        for (int i = random.nextInt (30); --i >= 0;)
            text += pieces[random.nextInt (static_cast<int> (std::size (pieces)))];
        juce::MemoryBlock binary;
        juce::String error, back;
        // Refusal is allowed, but any text that toBinary accepts must dump back without error.
        if (PatchText::toBinary (stringFromUtf8Bytes (text.data(), text.size()), binary, error))
        {
            EXPECT_TRUE (PatchText::toText (binary.getData(), binary.getSize(), back, error)) << error;
        }
    }
}
