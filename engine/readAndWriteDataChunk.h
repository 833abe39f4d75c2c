#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace fondline
{
/** The tagged chunk encoding of every saved block (processor states, patches).

    A stream is a run of chunks with no header: a four-letter tag followed
    either by one little-endian 32-bit word (a value chunk, 8 bytes) or by a
    signed 32-bit byte count N and N bytes (a data chunk). Writers only append.
*/

/** Appends a text data chunk: the tag, N = UTF-8 length + 1, the bytes and a zero. */
void writeDataChunkWithTextEdit (juce::MemoryBlock& block, const char* tag, const juce::String& text);

/** Appends a data chunk holding the given payload bytes. */
void writeDataChunk (juce::MemoryBlock& block, const char* tag, const void* payload, size_t numBytes);

/** Appends an int32 value chunk. */
void writeIntChunk (juce::MemoryBlock& block, const char* tag, int32_t value);

/** Appends a float32 value chunk. */
void writeFloatChunk (juce::MemoryBlock& block, const char* tag, float value);

/** Reads a chunk stream in a schema's fixed order.

    Each read names the tag the schema expects next. A chunk that is not
    there in full (too few bytes, another tag, a negative or overlong count)
    is absent: the read returns false and leaves the position where it was,
    so the next expected tag is tried at the same place. Nothing is skipped.
*/
class ChunkReader
{
public:
    ChunkReader (const void* data, size_t numBytes) noexcept;

    bool readInt (const char* tag, int32_t& value) noexcept;
    bool readFloat (const char* tag, float& value) noexcept;

    /** A data chunk; on success payload points into the stream. */
    bool readData (const char* tag, const uint8_t*& payload, size_t& numBytes) noexcept;

    /** A text data chunk, taken up to its first zero byte and decoded as UTF-8. */
    bool readText (const char* tag, juce::String& text);

    /** True when the four bytes at the position are this tag (and 8 bytes remain). */
    bool nextTagIs (const char* tag) const noexcept;

    size_t position() const noexcept { return pos; }
    size_t remaining() const noexcept { return size - pos; }

private:
    bool readWord (const char* tag, uint32_t& word) noexcept;

    const uint8_t* bytes;
    size_t size;
    size_t pos = 0;
};
} // namespace fondline
