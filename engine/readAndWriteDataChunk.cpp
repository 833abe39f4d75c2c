/*
 * Writes and reads the tagged chunk stream. The writers append a tag and a little-endian word,
 * followed by the payload for data chunks. ChunkReader walks forward through a buffer with pos,
 * and each read checks the expected tag and the bounds before advancing. A failed read leaves pos
 * unchanged.
 */
#include "readAndWriteDataChunk.h"

#include "Utf8Text.h"

#include <cstring>

namespace fondline
{
namespace
{
void appendWord (juce::MemoryBlock& block, uint32_t word)
{
    // The least significant byte comes first, so 0x01020304 is stored as 04 03 02 01 on every
    // platform.
    const uint8_t bytes[] = { static_cast<uint8_t> (word), static_cast<uint8_t> (word >> 8),
                              static_cast<uint8_t> (word >> 16), static_cast<uint8_t> (word >> 24) };
    block.append (bytes, 4);
}

uint32_t wordAt (const uint8_t* p) noexcept
{
    return static_cast<uint32_t> (p[0]) | (static_cast<uint32_t> (p[1]) << 8) | (static_cast<uint32_t> (p[2]) << 16)
           | (static_cast<uint32_t> (p[3]) << 24);
}
} // namespace

void writeDataChunk (juce::MemoryBlock& block, const char* tag, const void* payload, size_t numBytes)
{
    block.append (tag, 4);
    appendWord (block, static_cast<uint32_t> (numBytes));
    if (numBytes > 0)
        block.append (payload, numBytes);
}

void writeDataChunkWithTextEdit (juce::MemoryBlock& block, const char* tag, const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    writeDataChunk (block, tag, utf8.getAddress(), utf8.sizeInBytes()); // sizeInBytes counts the zero
}

void writeIntChunk (juce::MemoryBlock& block, const char* tag, int32_t value)
{
    block.append (tag, 4);
    // A negative value keeps its two's-complement bits: -1 is stored as FF FF FF FF, and readInt
    // reads it back as -1.
    appendWord (block, static_cast<uint32_t> (value));
}

void writeFloatChunk (juce::MemoryBlock& block, const char* tag, float value)
{
    uint32_t word;
    // memcpy copies the float's bit pattern without converting it; readFloat reverses this.
    std::memcpy (&word, &value, 4);
    block.append (tag, 4);
    appendWord (block, word);
}

//==============================================================================
ChunkReader::ChunkReader (const void* data, size_t numBytes) noexcept
    : bytes (static_cast<const uint8_t*> (data)), size (data != nullptr ? numBytes : 0)
{
}

bool ChunkReader::nextTagIs (const char* tag) const noexcept
{
    // pos never exceeds size, so size - pos cannot wrap, and any chunk needs at least its 8-byte
    // header.
    return size - pos >= 8 && std::memcmp (bytes + pos, tag, 4) == 0;
}

bool ChunkReader::readWord (const char* tag, uint32_t& word) noexcept
{
    if (! nextTagIs (tag))
        return false;

    word = wordAt (bytes + pos + 4);
    pos += 8;
    return true;
}

bool ChunkReader::readInt (const char* tag, int32_t& value) noexcept
{
    uint32_t word;
    if (! readWord (tag, word))
        return false;

    value = static_cast<int32_t> (word);
    return true;
}

bool ChunkReader::readFloat (const char* tag, float& value) noexcept
{
    uint32_t word;
    if (! readWord (tag, word))
        return false;

    std::memcpy (&value, &word, 4);
    return true;
}

bool ChunkReader::readData (const char* tag, const uint8_t*& payload, size_t& numBytes) noexcept
{
    if (! nextTagIs (tag))
        return false;

    const auto count = static_cast<int32_t> (wordAt (bytes + pos + 4));
    // Example: with 12 bytes left, only 4 follow the header, so a count of 5 is rejected and pos
    // stays where it was.
    if (count < 0 || static_cast<size_t> (count) > size - pos - 8)
        return false;

    payload = bytes + pos + 8;
    numBytes = static_cast<size_t> (count);
    pos += 8 + numBytes;
    return true;
}

bool ChunkReader::readText (const char* tag, juce::String& text)
{
    const uint8_t* payload = nullptr;
    size_t numBytes = 0;
    if (! readData (tag, payload, numBytes))
        return false;

    // A zero inside the payload ends the text there; with no zero the whole payload is used.
    const auto* zero = static_cast<const uint8_t*> (std::memchr (payload, 0, numBytes));
    const size_t length = zero != nullptr ? static_cast<size_t> (zero - payload) : numBytes;
    text = stringFromUtf8Bytes (reinterpret_cast<const char*> (payload), length);
    return true;
}
} // namespace fondline
