// Every factory patch played: finite, audible, silent after its release, and
// free of heap allocation once playing.
#include "SynthVoiceDriver.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

using namespace fondline;

namespace
{
// One instance per factory patch index, from the Range instantiation at the end.
class FactoryPatchRender : public ::testing::TestWithParam<int>
{
};

float toDecibels (float level)
{
    // Silence maps to -1000 dB so it always fails the -40 dB check; a peak of 0.01 gives exactly
    // -40.
    return level > 0.0f ? 20.0f * std::log10 (level) : -1000.0f;
}
} // namespace

TEST_P (FactoryPatchRender, AudibleFiniteAndSilentAfterRelease)
{
    const int index = GetParam();
    SynthVoiceDriver synth;
    synth.load (true, index);
    // The patch named Empty is meant to make no sound, so only its audibility check is skipped.
    const bool silentByDesign = synth.patch.programName == "Empty";

    for (int note : { 28, 40, 52, 64 })
        for (int velocity : { 40, 127 })
        {
            SCOPED_TRACE (synth.patch.programName + " note " + juce::String (note) + " velocity "
                          + juce::String (velocity));
            synth.noteOn (note, velocity);
            const auto held = synth.render (2.0);
            synth.noteOff();
            const auto released = synth.render (3.1);

            EXPECT_TRUE (SynthVoiceDriver::allFinite (held));
            EXPECT_TRUE (SynthVoiceDriver::allFinite (released));
            if (! silentByDesign)
            {
                EXPECT_GT (toDecibels (SynthVoiceDriver::peak (held)), -40.0f);
            }
            // After 3.1 s of release the voice must be idle and a further 50 ms render exactly
            // silent.
            EXPECT_EQ (synth.currentVoice.state, voiceState::Idle);
            EXPECT_EQ (SynthVoiceDriver::peak (synth.render (0.05)), 0.0f);
        }
}

TEST_P (FactoryPatchRender, PlayingAllocatesNothing)
{
    SynthVoiceDriver synth;
    synth.load (true, GetParam());
    const auto addControllers = [&synth]
    {
        // Three three-byte controller messages, queued at positions 10, 20 and 30 of the next
        // block.
        const uint8_t bend[] = { 0xE0, 0x10, 0x50 }, wheel[] = { 0xB0, 0x01, 90 }, pressure[] = { 0xA0, 40, 64 };
        synth.midi.addEvent (bend, 3, 10);
        synth.midi.addEvent (wheel, 3, 20);
        synth.midi.addEvent (pressure, 3, 30);
    };

    // Reserving the MIDI buffer before the counter starts keeps its growth out of the count.
    synth.midi.ensureSize (1024);
    synth.noteOn (40);
    addControllers();
    // The warm-up block lets first-use setup happen before counting.
    synth.block (512); // warm-up

    AllocationCounter counter;
    for (int k = 0; k < 20; ++k)
    {
        // Notes cycle over an octave with a varying third argument, and every third block adds a
        // note-off, so note changes and releases happen while counting.
        synth.noteOn (40 + k % 12, 100, 64 * (k % 8));
        if (k % 3 == 0)
            synth.noteOff (900);
        addControllers();
        synth.block (512);
    }
    EXPECT_EQ (counter.count(), 0u) << synth.patch.programName;
}

INSTANTIATE_TEST_SUITE_P (AllFactoryPatches, FactoryPatchRender, ::testing::Range (0, PatchLibrary::numFactoryPatches));
