/*
 * Checks the MIDI effect's saved state. A fresh processor must write bytes equal to a stored
 * fixture, and a state appended after existing bytes must restore from its own offset. Fixture
 * files of various shapes restore onto non-default settings, so absent, cut or out-of-range chunks
 * show up as kept values. Random and mutated blocks must always leave the octave index within 0 to
 * 4 and the lowest note within 35 to 53.
 */
#include "engine/readAndWriteDataChunk.h"
#include "midifx/MidiFxProcessor.h"

#include <gtest/gtest.h>

#include <random>

using namespace fondline;

namespace
{
juce::MemoryBlock fixture (const char* name)
{
    juce::MemoryBlock block;
    juce::File (FONDLINE_TEST_DATA_DIR).getChildFile ("midifx").getChildFile (name).loadFileAsData (block);
    return block;
}

void restore (MidiFxProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}
} // namespace

TEST (MidiFxState, FreshProcessorSavesTheDefaults)
{
    MidiFxProcessor processor;
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    EXPECT_EQ (state, fixture ("fresh.state"));
}

TEST (MidiFxState, RoundTripAndAppendToExistingBytes)
{
    MidiFxProcessor saved;
    saved.setSettingsAtOnce ({ 3, 49, Tone::midiOutput, true });

    juce::MemoryBlock state ("xy", 2);
    saved.getStateInformation (state);
    // That is 'xy' plus 32 bytes of state; the restore below starts 2 bytes in and reads exactly
    // those 32.
    ASSERT_EQ (state.getSize(), 34u);
    EXPECT_EQ (state[0], 'x') << "writers append";

    MidiFxProcessor restored;
    restored.setStateInformation (static_cast<const char*> (state.getData()) + 2, 32);
    EXPECT_EQ (restored.currentSettings().octaveTranspose, 3);
    EXPECT_EQ (restored.currentSettings().lowestNote, 49);
    EXPECT_TRUE (restored.currentSettings().doNotRelease);
    EXPECT_EQ (restored.currentTone(), Tone::midiOutput);
}

TEST (MidiFxState, SavedStatesFromDisk)
{
    struct Case
    {
        const char* file;
        int octave, lowest;
        bool doNotRelease;
    };
    // Start from octave 2, lowest 45, do-not-release on: absent chunks keep these.
    const Case cases[] = {
        { "fresh.state", 0, 40, false },        { "lowest-only.state", 2, 36, true },   // only LOWN
        { "dnrl-on.state", 0, 40, true },       { "without-midi.state", 4, 53, false }, // OCTA LOWN DNRL, MIDI left out
        { "out-of-order.state", 2, 50, true },  // LOWN OCTA DNRL: LOWN read, the OCTA after it stops recognition
        { "truncated.state", 1, 45, true },     // OCTA, then a cut LOWN
        { "short.state", 2, 45, true },         // 5 bytes
        { "out-of-range.state", 2, 45, false }, // OCTA 99, LOWN -3: ignored
        { "tone-zero.state", 1, 40, false },    // a standalone's tone is not taken
    };

    for (const auto& c : cases)
    {
        MidiFxProcessor processor;
        // Octave 2, lowest 45 and doNotRelease on all differ from the defaults 0, 40 and off, so
        // each case shows which values its file replaced.
        processor.setSettingsAtOnce ({ 2, 45, Tone::midiOutput, true });

        restore (processor, fixture (c.file));
        EXPECT_EQ (processor.currentSettings().octaveTranspose, c.octave) << c.file;
        EXPECT_EQ (processor.currentSettings().lowestNote, c.lowest) << c.file;
        EXPECT_EQ (processor.currentSettings().doNotRelease, c.doNotRelease) << c.file;
        EXPECT_EQ (processor.currentTone(), Tone::midiOutput) << c.file;
        // Restoring sets values directly, unlike a request while unprepared, which leaves a burst
        // pending.
        EXPECT_FALSE (processor.noteOffBurstPending()) << "restoring causes no note-off burst";
    }
}

TEST (MidiFxState, RandomBytesNeverBreakTheProcessor)
{
    std::mt19937 random (1234);
    MidiFxProcessor processor;
    const juce::MemoryBlock valid = fixture ("without-midi.state");

    for (int round = 0; round < 20000; ++round)
    {
        juce::MemoryBlock block;
        if (round % 2 == 0)
        {
            // Even rounds use 0 to 63 wholly random bytes.
            block.setSize (random() % 64);
            for (size_t i = 0; i < block.getSize(); ++i)
                block[i] = static_cast<char> (random());
        }
        else
        {
            // A valid block with a few bytes mutated and a random cut.
            block = valid;
            for (int m = 0; m < 3; ++m)
                block[random() % block.getSize()] = static_cast<char> (random());
            // The cut keeps anywhere from 0 bytes to the whole mutated block, so the data may end
            // inside any chunk.
            block.setSize (random() % (block.getSize() + 1));
        }

        restore (processor, block);
        // Only the ranges are checked: whatever the random block holds, an out-of-range value must
        // never be taken.
        ASSERT_GE (processor.currentSettings().octaveTranspose, 0);
        ASSERT_LE (processor.currentSettings().octaveTranspose, 4);
        ASSERT_GE (processor.currentSettings().lowestNote, 35);
        ASSERT_LE (processor.currentSettings().lowestNote, 53);
    }
}
