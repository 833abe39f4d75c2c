/*
 * Tests the tagged chunk format. Writers append a four-letter tag followed by either a four-byte
 * little-endian value or, for data chunks, a four-byte byte count and the bytes themselves.
 * ChunkReader walks such a block from the front: each read names the tag it expects at the current
 * position. A match consumes the whole chunk, while a different tag, a count that cannot fit or
 * too few bytes leave both the position and the output untouched. Random bytes must never move the
 * position past the end, and text that is not valid UTF-8 must come back with replacement
 * characters.
 */
#include "engine/readAndWriteDataChunk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace fondline;

TEST (Chunks, WritersAppendTheDocumentedBytes)
{
    // The two leading bytes show that writers append after existing content instead of overwriting
    // it.
    juce::MemoryBlock block ("ab", 2);
    writeDataChunkWithTextEdit (block, "PGNM", "Sin Wave");
    writeFloatChunk (block, "VOLU", 1.0f);
    writeIntChunk (block, "OCTA", 1);
    writeDataChunkWithTextEdit (block, "EMPT", "");

    // Worked layout: "Sin Wave" is 8 characters plus a terminating zero, so its count is 9. The
    // float 1.0f is the IEEE pattern 0x3F800000 stored low byte first, and int and float chunks
    // carry no count. An empty text still writes a count of 1 and a single zero byte.
    const unsigned char expected[] = { 'a', 'b', 'P', 'G', 'N', 'M', 9,   0,   0,    0,    'S',  'i',  'n', ' ', 'W',
                                       'a', 'v', 'e', 0,   'V', 'O', 'L', 'U', 0x00, 0x00, 0x80, 0x3F, 'O', 'C', 'T',
                                       'A', 1,   0,   0,   0,   'E', 'M', 'P', 'T',  1,    0,    0,    0,   0 };
    EXPECT_EQ (block, juce::MemoryBlock (expected, sizeof (expected)));
}

TEST (Chunks, ReadsInTheSchemasOrderLeavingAbsentChunksInPlace)
{
    juce::MemoryBlock block;
    writeDataChunkWithTextEdit (block, "NAME",
                                juce::String (juce::CharPointer_UTF8 ("Basse \xc3\xa9l\xc3\xa9gante \xe2\x99\xaa")));
    writeIntChunk (block, "LOWN", -5);
    writeFloatChunk (block, "VOLU", 0.25f);

    ChunkReader reader (block.getData(), block.getSize());
    juce::String name;
    int32_t octave = 0, lowest = 0;
    float volume = 0;

    ASSERT_TRUE (reader.readText ("NAME", name));
    EXPECT_EQ (name, juce::String (juce::CharPointer_UTF8 ("Basse \xc3\xa9l\xc3\xa9gante \xe2\x99\xaa")));
    // A read that fails because another tag sits at the position skips nothing, so LOWN is still
    // found by the next call.
    EXPECT_FALSE (reader.readInt ("OCTA", octave)) << "left out: the next tag is tried at the same place";
    EXPECT_TRUE (reader.readInt ("LOWN", lowest));
    EXPECT_EQ (lowest, -5);
    // The position has moved past LOWN, so asking for it again meets VOLU and fails.
    EXPECT_FALSE (reader.readInt ("LOWN", lowest));
    EXPECT_TRUE (reader.readFloat ("VOLU", volume));
    EXPECT_EQ (volume, 0.25f);
    EXPECT_EQ (reader.remaining(), 0u);
}

TEST (Chunks, MalformedDataChunksAreAbsent)
{
    struct Case
    {
        const char* what;
        std::vector<unsigned char> bytes;
        bool readable;
        const char* text;
    };
    // Rejected counts leave text and position unchanged. Accepted chunks are consumed whole, and
    // the text ends at the first zero byte or at the count, whichever comes first.
    const std::vector<Case> cases {
        { "shorter than 8 bytes", { 'T', 'E', 'X', 'T', 1, 0, 0 }, false, "" },
        { "count past the end", { 'T', 'E', 'X', 'T', 5, 0, 0, 0, 'a', 'b' }, false, "" },
        { "negative count", { 'T', 'E', 'X', 'T', 0xff, 0xff, 0xff, 0xff, 'a' }, false, "" },
        { "huge count", { 'T', 'E', 'X', 'T', 0xff, 0xff, 0xff, 0x7f, 'a' }, false, "" },
        { "no zero byte", { 'T', 'E', 'X', 'T', 3, 0, 0, 0, 'a', 'b', 'c' }, true, "abc" },
        { "stops at the first zero", { 'T', 'E', 'X', 'T', 4, 0, 0, 0, 'a', 0, 'c', 0 }, true, "a" },
        { "zero count", { 'T', 'E', 'X', 'T', 0, 0, 0, 0 }, true, "" },
    };

    for (const auto& c : cases)
    {
        ChunkReader reader (c.bytes.data(), c.bytes.size());
        juce::String text ("unchanged");
        EXPECT_EQ (reader.readText ("TEXT", text), c.readable) << c.what;
        EXPECT_EQ (text, c.readable ? juce::String (c.text) : juce::String ("unchanged")) << c.what;
        // Position 0 after a failure shows nothing was consumed. After a success the chunk is the
        // whole buffer, so the position equals its size.
        EXPECT_EQ (reader.position(), c.readable ? c.bytes.size() : 0u) << c.what;
    }
}

TEST (Chunks, ACutChunkHidesWhatFollowsIt)
{
    juce::MemoryBlock block;
    writeDataChunkWithTextEdit (block, "PGNM", "Piano");
    writeIntChunk (block, "OCTA", 2);
    // Worked sizes: the PGNM chunk is 8 + 6 bytes ("Piano" plus its zero) and OCTA is 8, 22 in
    // all. Cutting 9 leaves 13, so the count of 6 meets only 5 bytes. The failed read keeps the
    // position at 0, where the OCTA read then finds the PGNM tag.
    block.setSize (block.getSize() - 9); // cut into the name: the count now runs past the end

    ChunkReader reader (block.getData(), block.getSize());
    juce::String name;
    int32_t octave = 0;
    EXPECT_FALSE (reader.readText ("PGNM", name));
    EXPECT_FALSE (reader.readInt ("OCTA", octave));
}

TEST (Chunks, RandomBytesNeverReadOutOfBounds)
{
    std::mt19937 random (99);
    const char* tags[] = { "AAAA", "TEXT", "OCTA" };

    for (int round = 0; round < 20000; ++round)
    {
        // Lengths run from 0 to 39. About one byte in four is taken from the tag letters, so tags
        // sometimes match and the count checks are reached.
        std::vector<unsigned char> bytes (random() % 40);
        for (auto& b : bytes)
            b = static_cast<unsigned char> (random() % 4 == 0 ? "TEXTOCTA"[random() % 8] : random());

        ChunkReader reader (bytes.data(), bytes.size());
        for (int step = 0; step < 8; ++step)
        {
            juce::String text;
            int32_t value;
            const char* tag = tags[random() % 3];
            if (random() % 2 == 0)
                reader.readText (tag, text);
            else
                reader.readInt (tag, value);
            ASSERT_LE (reader.position(), bytes.size());
        }
    }
}

TEST (Chunks, TextsThatAreNotUtf8ReadAsReplacementCharacters)
{
    // juce::String built from such bytes once came out longer than its own
    // allocation, and formula searches over it read past the end.
    struct Case
    {
        const char* bytes;
        const char* expected;
    };
    const Case cases[] = {
        { "a\xc3\xa9z", "a\xc3\xa9z" },                             // valid text is unchanged
        { "g\x80(1)", "g\xef\xbf\xbd(1)" },                         // lone continuation byte
        { "x\xe9*2", "x\xef\xbf\xbd*2" },                           // lead byte without its continuation
        { "1 + \xe2\x82", "1 + \xef\xbf\xbd\xef\xbf\xbd" },         // sequence cut by the end
        { "\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd" },                 // overlong form
        { "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" }, // surrogate
        { "\xff", "\xef\xbf\xbd" },
    };
    for (const auto& c : cases)
    {
        juce::MemoryBlock block;
        // The bytes are written with strlen + 1, so the terminating zero is inside the chunk just
        // as the text writer puts it there.
        writeDataChunk (block, "HELP", c.bytes, std::strlen (c.bytes) + 1);
        ChunkReader reader (block.getData(), block.getSize());
        juce::String text;
        ASSERT_TRUE (reader.readText ("HELP", text));
        // The result must be valid UTF-8 of its own stated length and match the expected bytes.
        // Each byte of an invalid or cut sequence becomes one replacement character, so the
        // three-byte surrogate gives three.
        EXPECT_TRUE (
            juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), static_cast<int> (text.getNumBytesAsUTF8())));
        EXPECT_EQ (std::string (text.toRawUTF8()), std::string (c.expected)) << c.bytes;
    }
}
