/*
 * Checks the bass processor's saved state. getStateInformation writes the patch name, the volume
 * and the four settings as chunks in a fixed order, and setStateInformation reads them back.
 * Absent or out-of-range chunks keep the current values, and patches loaded by name through the
 * synthesizer leave the settings alone. A restore while audio runs first ends the sounding bass
 * under the old settings, then applies the new ones at the end of the next block. stateOf and
 * restore wrap the two calls around a MemoryBlock.
 */
#include "BassProcessorHarness.h"

#include "bass/BassProcessor.h"
#include "engine/readAndWriteDataChunk.h"

#include <gtest/gtest.h>

using namespace fondline;

namespace
{
juce::MemoryBlock stateOf (BassProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (BassProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}
} // namespace

TEST (BassProcessorState, RoundTripCarriesPatchVolumeAndSettingsInThisOrder)
{
    BassProcessor saved (true, true, "Violin", Tone::builtInSynthesizer, 3, 45, nullptr, true);
    saved.setParameterAndNotifyingHostIfItHasToBe (0, 0.5f);
    const auto block = stateOf (saved);

    // Each read must find the next expected chunk, and remaining() of 0 shows that nothing follows
    // DNRL; together these pin the chunk order.
    ChunkReader reader (block.getData(), block.getSize());
    juce::String name;
    float volume = 0.0f;
    int32_t octave = 0, lowest = 0, tone = -1, doNotRelease = 0;
    EXPECT_TRUE (reader.readText ("PGNM", name));
    EXPECT_TRUE (reader.readFloat ("VOLU", volume));
    EXPECT_TRUE (reader.readInt ("OCTA", octave));
    EXPECT_TRUE (reader.readInt ("LOWN", lowest));
    EXPECT_TRUE (reader.readInt ("MIDI", tone));
    EXPECT_TRUE (reader.readInt ("DNRL", doNotRelease));
    EXPECT_EQ (reader.remaining(), 0u);
    EXPECT_EQ (name, "Violin");
    EXPECT_EQ (volume, 0.5f);
    EXPECT_EQ (octave, 3);
    EXPECT_EQ (lowest, 45);
    // The built-in synthesizer tone is stored as 0.
    EXPECT_EQ (tone, 0);
    EXPECT_EQ (doNotRelease, 1);

    // Constructed with different values, so each value that passes below must have come from the
    // block.
    BassProcessor restored (true, true, {}, Tone::midiOutput, 0, 40, nullptr, false);
    restore (restored, block);
    EXPECT_EQ (restored.patch.programName, "Violin");
    EXPECT_EQ (restored.patch.volume, 0.5) << "the block's volume wins over the patch's";
    EXPECT_EQ (restored.currentSettings().octaveTranspose, 3);
    EXPECT_EQ (restored.currentSettings().lowestNote, 45);
    EXPECT_EQ (restored.currentTone(), Tone::builtInSynthesizer);
    EXPECT_TRUE (restored.currentSettings().doNotRelease);
    // Saving the restored processor gives back the same bytes.
    EXPECT_EQ (stateOf (restored), block);
}

TEST (BassProcessorState, ABlockWithoutPatchNameKeepsThePatchAndAbsentSettingsKeepTheirValues)
{
    BassProcessor processor (true, true, {}, Tone::builtInSynthesizer, 1, 42, nullptr, true);
    processor.setParameterAndNotifyingHostIfItHasToBe (0, 0.75f);

    juce::MemoryBlock block;
    // The block has no PGNM or VOLU chunk, so the volume stays 0.75, and the lowest note and
    // doNotRelease keep their values; MIDI 1 restores the MIDI Output tone.
    writeIntChunk (block, "OCTA", 2);
    writeIntChunk (block, "MIDI", 1);
    restore (processor, block);

    EXPECT_EQ (processor.patch.programName, "Heavy Bass Guitar") << "the empty name matches no patch";
    EXPECT_EQ (processor.currentSettings().octaveTranspose, 2);
    EXPECT_EQ (processor.currentTone(), Tone::midiOutput);
    EXPECT_EQ (processor.patch.volume, 0.75);
    EXPECT_EQ (processor.currentSettings().lowestNote, 42);
    EXPECT_TRUE (processor.currentSettings().doNotRelease);

    juce::MemoryBlock outOfRange;
    // 9, 99 and 7 are each rejected, leaving 2, 42 and the MIDI Output tone in place.
    writeIntChunk (outOfRange, "OCTA", 9);
    writeIntChunk (outOfRange, "LOWN", 99);
    writeIntChunk (outOfRange, "MIDI", 7);
    restore (processor, outOfRange);
    EXPECT_EQ (processor.currentSettings().octaveTranspose, 2);
    EXPECT_EQ (processor.currentSettings().lowestNote, 42);
    EXPECT_EQ (processor.currentTone(), Tone::midiOutput);
}

TEST (BassProcessorState, PatchesLoadedThroughTheSynthesizerAreNotReadAsProcessorState)
{
    BassProcessor processor (true, true, {}, Tone::builtInSynthesizer, 1, 42, nullptr, false);

    // Loading by name through the synthesizer base class and loading through the processor both
    // change the patch, and neither touches the settings checked below.
    static_cast<EquasynAudioProcessor&> (processor).load ("Violin");
    EXPECT_EQ (processor.patch.programName, "Violin");
    processor.load (true, 65);
    EXPECT_EQ (processor.patch.programName, "Heavy Bass Guitar");

    EXPECT_EQ (processor.currentSettings().octaveTranspose, 1);
    EXPECT_EQ (processor.currentSettings().lowestNote, 42);
    EXPECT_EQ (processor.currentTone(), Tone::builtInSynthesizer);
}

TEST (BassProcessorState, RestoringWhileAudioRunsEndsTheOldBassUnderTheOldSettingsFirst)
{
    BassProcessorHarness harness (Tone::midiOutput);
    // Key 60 at sample 10 comes out as 48 at sample 10 under the harness's octave "-1".
    EXPECT_EQ (harness.block ({ { 10, MidiEvents::noteOn (60, 100) } }), (Lines { "on 48 100 @10" }));

    juce::MemoryBlock block;
    writeIntChunk (block, "OCTA", 2);
    writeIntChunk (block, "DNRL", 1);
    restore (harness.processor, block);
    // The restore is queued: the old octave still holds until a block ends.
    EXPECT_EQ (harness.processor.currentSettings().octaveTranspose, 0) << "applied at the end of the next block";

    // The next block first ends 48 at sample 0 under the old settings, then applies octave 2 and
    // doNotRelease.
    EXPECT_EQ (harness.block(), (Lines { "off 48 @0" }));
    EXPECT_EQ (harness.processor.currentSettings().octaveTranspose, 2);
    EXPECT_TRUE (harness.processor.currentSettings().doNotRelease);
}
