// Voice records as the synthesizer applies them: the sounding frequency,
// time-base restarts, glide, random values and filter-history clearing.
#include "SynthVoiceDriver.h"

#include <gtest/gtest.h>

using namespace fondline;

namespace
{
/** A voice of a constant wave, no filter: what the records do is all there is to hear. */
struct PlainVoice : SynthVoiceDriver
{
    // A constant wave of 1 and filter type 4, so the output shows only the level and timing the
    // records set.
    PlainVoice()
    {
        setFormula (patch.waveForm, "1");
        patch.filterType = 4;
    }
};
} // namespace

// The table follows equal temperament: note 69 is 440 Hz and each 12 notes double it, so note 0 is
// 440 / 2^(69/12), about 8.176 Hz, and note 127 about 12543.85 Hz.
TEST (VoiceAllocation, NoteFrequenciesAndRecordFields)
{
    PlainVoice synth;
    EXPECT_NEAR (synth.noteFrequency[69], 440.0f, 1e-3f);
    EXPECT_FLOAT_EQ (synth.noteFrequency[0], 8.175798915636872f);
    EXPECT_NEAR (synth.noteFrequency[127], 12543.85f, 0.05f);

    voiceState record {};
    record.reinserted = 1;
    record.switchToPoly = 1;
    // The last argument shifts down by octaves: 2 gives the table frequency over 4, and -1 gives
    // twice it. Velocity 127 becomes 1, the time is stored as given, the state is On and both
    // flags are cleared.
    synth.setVoiceState (record, 40, 127, 17, 2);
    EXPECT_DOUBLE_EQ (record.frequency, synth.noteFrequency[40] / 4.0);
    EXPECT_EQ (record.keyPosition, 0.0); // 40 - 24 - 21 < 0
    EXPECT_DOUBLE_EQ (record.velocity, 1.0);
    EXPECT_EQ (record.time, 17);
    EXPECT_EQ (record.state, voiceState::On);
    EXPECT_EQ (record.reinserted, 0);
    EXPECT_EQ (record.switchToPoly, 0);

    synth.setVoiceState (record, 60, 64, 0, -1);
    EXPECT_DOUBLE_EQ (record.frequency, synth.noteFrequency[60] * 2.0);
}

// With portamento, a note at internal sample 100 over a sounding note restarts the note time while
// the voice time runs on by one sample period. The frequency moves from the old note toward the
// new one rather than jumping.
TEST (VoiceAllocation, NewNoteOverSoundingVoiceGlidesAndRestartsOnlyTheNoteTime)
{
    PlainVoice synth;
    synth.patch.portamento = 0.5;
    synth.noteOn (40);
    synth.block (512);

    synth.noteOn (52, 127, 100);
    synth.block (512);
    const auto& b = synth.voice.buffers;
    const double dt = synth.clock.getSamplePeriod();
    EXPECT_EQ (b.noteTimeMono[100], 0.0);
    EXPECT_NEAR (b.voiceTimeMono[100], b.voiceTimeMono[99] + dt, 1e-12);
    EXPECT_EQ (synth.currentVoice.glide, 1);
    EXPECT_GT (b.frequency[100], b.frequency[99]);
    EXPECT_LT (b.frequency[100], synth.currentVoice.frequency);

    // The glide covers its distance in 10^(3 x 0.5) / 100 = 0.316 s.
    int samples = 924; // rendered since the glide began
    // Blocks are added until the last sample reaches the target, capped at 200000 samples so a
    // glide that never arrives still ends the loop. At 88200, 0.316 s is about 27900 samples, and
    // the 0.015 s tolerance is wider than one 1024-sample block.
    while (b.frequency[synth.voice.internalBlockLength - 1] < synth.currentVoice.frequency && samples < 200000)
    {
        synth.block (512);
        samples += synth.voice.internalBlockLength;
    }
    EXPECT_NEAR (samples / static_cast<double> (synth.clock.getInternalRate()), 0.316, 0.015);
}

// Once the voice is released, a new note restarts both times at its sample and jumps straight to
// its frequency without a glide.
TEST (VoiceAllocation, NewNoteAfterReleaseNeitherGlidesNorKeepsThePhrase)
{
    PlainVoice synth;
    synth.patch.portamento = 0.5;
    synth.noteOn (40);
    synth.block (512);
    synth.noteOff();
    synth.block (512);

    synth.noteOn (52, 127, 100);
    synth.block (512);
    const auto& b = synth.voice.buffers;
    EXPECT_EQ (b.voiceTimeMono[100], 0.0);
    EXPECT_EQ (b.noteTimeMono[100], 0.0);
    EXPECT_EQ (synth.currentVoice.glide, 0);
    EXPECT_EQ (b.frequency[100], synth.currentVoice.frequency);
}

// block(0) applies records without rendering. A note on a fresh, silent voice zeroes the filter
// history, but a note on a voice still fading in release keeps it.
TEST (VoiceAllocation, FilterHistoryClearsOnlyForANoteOnASilentVoice)
{
    PlainVoice synth;
    const auto dirty = [&synth]
    { std::fill (std::begin (synth.voice.filter.history), std::end (synth.voice.filter.history), 0.5); };

    dirty();
    synth.noteOn (40);
    synth.block (0); // applies the records without rendering
    for (double value : synth.voice.filter.history)
        EXPECT_EQ (value, 0.0);

    synth.noteOff();
    synth.block (0);
    ASSERT_EQ (synth.currentVoice.state, voiceState::Released);
    dirty();
    synth.noteOn (45);
    synth.block (0);
    for (double value : synth.voice.filter.history)
        EXPECT_EQ (value, 0.5);
}

// For two notes at the same time, the later one wins, and the output rises exactly at sample 50. A
// release sets the restart flag, which the next rendered block clears; releasing a voice already
// released leaves it down.
TEST (VoiceAllocation, RecordsAtOneTimeAndRepeatedReleases)
{
    PlainVoice synth;
    synth.noteOn (40, 127, 50);
    synth.noteOn (43, 127, 50);
    synth.block (512);
    EXPECT_EQ (synth.currentVoice.note, 43);
    EXPECT_EQ (synth.voice.buffers.voiceOutput[49], 0.0);
    EXPECT_GT (synth.voice.buffers.voiceOutput[50], 0.0);

    synth.noteOff();
    synth.block (0);
    EXPECT_TRUE (synth.voice.monoReleaseRestart);
    synth.block (512);
    EXPECT_FALSE (synth.voice.monoReleaseRestart);

    synth.noteOff(); // released again: nothing restarts
    synth.block (0);
    EXPECT_FALSE (synth.voice.monoReleaseRestart);
}

// In poly mode all random values stay 0 across ten notes. In mono mode each value lies on a grid
// of hundredths from 0 to 1. A note over a sounding voice keeps slots 0, 2, 4, 6 and 8 and redraws
// slots 1, 3, 5 and 7, which must change at least once in ten notes.
TEST (VoiceAllocation, RandomValuesByTreatment)
{
    const auto onGrid = [] (double v)
    { return v >= 0.0 && v <= 1.0 && std::abs (v * 100.0 - std::round (v * 100.0)) < 1e-9; };

    {
        PlainVoice poly;
        poly.patch.polyMode = 1;
        for (int k = 0; k < 10; ++k)
        {
            poly.noteOn (40 + k);
            poly.block (64);
        }
        for (double v : poly.currentVoice.randomValues)
            EXPECT_EQ (v, 0.0);
    }

    PlainVoice mono;
    bool evenDrawn = false;
    for (int k = 0; k < 10; ++k)
    {
        const voiceState before = mono.currentVoice;
        mono.noteOn (40 + k);
        mono.block (64);
        const auto& now = mono.currentVoice.randomValues;
        for (double v : now)
            EXPECT_TRUE (onGrid (v)) << v;
        if (k > 0) // following a sounding voice: the odd ones stay
        {
            for (int slot : { 0, 2, 4, 6, 8 })
                EXPECT_EQ (now[slot], before.randomValues[slot]);
        }
        for (int slot : { 1, 3, 5, 7 })
            evenDrawn = evenDrawn || now[slot] != before.randomValues[slot];
    }
    EXPECT_TRUE (evenDrawn);

    // After a release the odd ones are drawn anew.
    bool oddDrawn = false;
    // After each release, slots 0, 2, 4, 6 and 8 are drawn again. Up to ten tries allow for a draw
    // landing on the same hundredth.
    for (int k = 0; k < 10 && ! oddDrawn; ++k)
    {
        const voiceState before = mono.currentVoice;
        mono.noteOff();
        mono.noteOn (50);
        mono.block (64);
        for (int slot : { 0, 2, 4, 6, 8 })
            oddDrawn = oddDrawn || mono.currentVoice.randomValues[slot] != before.randomValues[slot];
    }
    EXPECT_TRUE (oddDrawn);
}
