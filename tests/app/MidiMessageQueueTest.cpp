/*
 * Tests a fixed-size byte ring that queues MIDI messages of different lengths. push either stores
 * a whole message or refuses it. pop copies out the oldest whole message and returns its size, or
 * 0 when nothing is queued. The last test runs one writer thread against one reader thread and
 * checks that every message arrives intact and in order.
 */
#include "devices/MidiMessageQueue.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

using namespace fondline;

namespace
{
// Pops into a 64-byte buffer and returns exactly the bytes popped, so the result is empty when
// nothing was queued.
std::vector<uint8_t> popOne (MidiMessageQueue& queue)
{
    std::array<uint8_t, 64> message {};
    const int size = queue.pop (message.data(), static_cast<int> (message.size()));
    return { message.begin(), message.begin() + size };
}
} // namespace

TEST (MidiMessageQueue, HandsOnWholeMessagesInOrderAcrossTheRingsEndAndDropsWhatFindsNoRoom)
{
    MidiMessageQueue queue (16);
    const std::vector<uint8_t> noteOn { 0x90, 60, 100 }, noteOff { 0x80, 60, 0 };

    // Five bytes a message: the third round wraps around the 16-byte ring.
    for (int round = 0; round < 5; ++round)
    {
        ASSERT_TRUE (queue.push (noteOn.data(), 3));
        ASSERT_TRUE (queue.push (noteOff.data(), 3));
        EXPECT_EQ (popOne (queue), noteOn);
        EXPECT_EQ (popOne (queue), noteOff);
        EXPECT_FALSE (queue.hasMessages());
    }

    // Three five-byte messages fill 15 of the 16 bytes, so a fourth has no room and is refused. A
    // push of zero bytes is refused too.
    EXPECT_TRUE (queue.push (noteOn.data(), 3));
    EXPECT_TRUE (queue.push (noteOn.data(), 3));
    EXPECT_TRUE (queue.push (noteOn.data(), 3));
    EXPECT_FALSE (queue.push (noteOff.data(), 3)) << "no room: dropped, the queued ones stay whole";
    EXPECT_FALSE (queue.push (noteOn.data(), 0));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (popOne (queue), noteOn);
    EXPECT_TRUE (popOne (queue).empty());
}

TEST (MidiMessageQueue, AMessageLongerThanTheReadersRoomIsSkippedAndClearForgetsEverything)
{
    MidiMessageQueue queue (256);
    std::vector<uint8_t> sysex (100, 0x11);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    const std::vector<uint8_t> noteOn { 0x90, 60, 100 };

    // The 100-byte sysex is longer than popOne's 64-byte buffer, so pop skips it and hands back
    // the note-on queued behind it.
    queue.push (sysex.data(), static_cast<int> (sysex.size()));
    queue.push (noteOn.data(), 3);
    EXPECT_EQ (popOne (queue), noteOn);

    queue.push (noteOn.data(), 3);
    queue.clear();
    EXPECT_FALSE (queue.hasMessages());
}

TEST (MidiMessageQueue, AReaderOnAnotherThreadNeverSeesAMessageCutInTwo)
{
    // Messages of 1..7 bytes, each byte its message's number: a reader that
    // took a length before its bytes were written would read stale bytes.
    MidiMessageQueue queue (64);
    constexpr int count = 100000;

    std::thread writer (
        [&]
        {
            std::array<uint8_t, 8> message {};
            for (int number = 0; number < count; ++number)
            {
                // Sizes cycle through 1 to 7, and the reader checks each popped size against the
                // same formula, so a lost, repeated or reordered message also counts as wrong.
                const int size = 1 + number % 7;
                message.fill (static_cast<uint8_t> (number));
                while (! queue.push (message.data(), size))
                    std::this_thread::yield();
            }
        });

    int wrong = 0;
    std::array<uint8_t, 8> message {};
    // The reader advances number only on a real message, spinning on empty pops until all count
    // messages have been seen.
    for (int number = 0; number < count;)
    {
        const int size = queue.pop (message.data(), static_cast<int> (message.size()));
        if (size == 0)
        {
            std::this_thread::yield();
            continue;
        }
        if (size != 1 + number % 7)
            ++wrong;
        for (int i = 0; i < size; ++i)
            if (message[(size_t)i] != static_cast<uint8_t> (number))
                ++wrong;
        ++number;
    }
    writer.join();
    EXPECT_EQ (wrong, 0);
}
