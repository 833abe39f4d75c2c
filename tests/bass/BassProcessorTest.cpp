/*
 * Tests for BassProcessor, driven through BassProcessorHarness blocks and checked against the MIDI
 * lines they produce. They cover how key times map between the device clock and the synthesizer's
 * internal clock, what the constructor sets up for each tone, and how octave, lowest-note and tone
 * requests wait for a block's note-off burst or, without audio, apply at once. They also check the
 * audio left by each tone, parameter routing into the synthesizer, and that steady-state blocks do
 * not allocate.
 */
#include "BassProcessorHarness.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

using namespace fondline;

using namespace MidiEvents;

TEST (BassProcessor, NotesAreTimedOnTheInternalClockAndTheBassLandsAtDevicePositions)
{
    struct Case
    {
        double rate;
        int position;      ///< device position of the key and of a controller
        int internalTime;  ///< the key's time on the synthesizer's clock
        int agedPressTime; ///< its press time after the block: less one internal block
        Lines output;
    };
    // Read from the rows: the internal clock runs at 88.2 kHz for 44.1 kHz (position 100 gives
    // time 200), at the device rate for 96 kHz, and at half rate for 192 kHz (101 / 2 gives 50).
    // The 1024, 512 and 256 are one 512-sample device block in internal samples.
    const Case cases[] = {
        { 44100.0, 100, 200, 200 - 1024, { "cc 7 64 @100", "on 48 100 @100" } },
        { 96000.0, 100, 100, 100 - 512, { "cc 7 64 @100", "on 48 100 @100" } },
        { 192000.0, 101, 50, 50 - 256, { "on 48 100 @100", "cc 7 64 @101" } },
    };

    for (const auto& c : cases)
    {
        BassProcessorHarness bass (Tone::midiOutput, c.rate);
        // Key 60 comes out as bass 48, one octave down. In the 192 kHz row internal time 50 maps
        // back to device position 100, so the bass note-on comes out ahead of the pass-through
        // controller at 101.
        EXPECT_EQ (bass.block ({ { c.position, controller (7, 64) }, { c.position, noteOn (60, 100) } }), c.output)
            << c.rate;
        EXPECT_EQ (bass.processor.currentVoice.time, c.internalTime) << c.rate;
        ASSERT_EQ (bass.processor.heldKeys().size(), 1u);
        EXPECT_EQ (bass.processor.heldKeys().front().pressTime, c.agedPressTime) << c.rate;
    }
}

TEST (BassProcessor, ConstructionLoadsTheBuiltInToneOnlyForToneZero)
{
    struct Case
    {
        Tone tone;
        const char* name;
        const char* loaded;
    };
    const Case cases[] = {
        { Tone::builtInSynthesizer, "", "Heavy Bass Guitar" },
        { Tone::builtInSynthesizer, "Violin", "Violin" },
        { Tone::midiOutput, "", "" },
        { Tone::midiOutput, "Violin", "" },
        { Tone::externalInstrument, "", "" },
    };

    for (const auto& c : cases)
    {
        // Arguments in order: two flags, program name, tone, octave transpose 2, lowest note 45,
        // no note remover, and the flag read back as doNotRelease.
        BassProcessor processor (true, true, c.name, c.tone, 2, 45, nullptr, true);
        // Only the built-in synthesizer loads a program, and an empty name falls back to "Heavy
        // Bass Guitar".
        EXPECT_EQ (processor.patch.programName, c.loaded) << toInt (c.tone) << " " << c.name;
        EXPECT_EQ (processor.InternalAudioIsEnabled(), c.tone == Tone::builtInSynthesizer);
        EXPECT_EQ (processor.IsExternalPluginSelected(), c.tone == Tone::externalInstrument);
        EXPECT_EQ (processor.currentSettings().octaveTranspose, 2);
        EXPECT_EQ (processor.currentSettings().lowestNote, 45);
        EXPECT_TRUE (processor.currentSettings().doNotRelease);
        // -1 means no bass note has been sent yet.
        EXPECT_EQ (processor.lastBassNoteSent(), -1);
        EXPECT_FALSE (processor.hasEditor());
        EXPECT_EQ (processor.getNumParameters(), 0);
    }
}

TEST (BassProcessor, SettingsChangeEndsTheOldBassThenAppliesAtTheEndOfTheBlockInToneOne)
{
    BassProcessorHarness bass (Tone::midiOutput);
    EXPECT_EQ (bass.block ({ { 10, noteOn (60, 100) } }), (Lines { "on 48 100 @10" }));

    bass.processor.requestOctaveTranspose (1);
    // While audio runs, a request is only stored; the next block's burst applies it.
    EXPECT_EQ (bass.processor.currentSettings().octaveTranspose, 0) << "audio runs: the block applies it";

    EXPECT_EQ (bass.block(), (Lines { "off 48 @0" })) << "the old bass ends with the old octave";
    EXPECT_EQ (bass.processor.currentSettings().octaveTranspose, 1);
    // With transpose 1, key 60 drops two octaves to 36.
    EXPECT_EQ (bass.block ({ { 5, noteOn (60, 90) } }), (Lines { "on 36 90 @5" }));

    // A tone change: the last MIDI block ends the bass, then the synthesizer plays.
    bass.processor.requestTone (Tone::builtInSynthesizer);
    EXPECT_EQ (bass.block(), (Lines { "off 36 @0" }));
    EXPECT_EQ (bass.processor.currentTone(), Tone::builtInSynthesizer);
}

TEST (BassProcessor, SettingsChangeReleasesTheSoundingVoiceThenAppliesInToneZero)
{
    BassProcessorHarness bass (Tone::builtInSynthesizer);
    EXPECT_TRUE (bass.block ({ { 0, noteOn (60, 100) } }).empty()) << "tone 0 returns no MIDI";
    EXPECT_GT (bass.peak(), 0.01f);
    EXPECT_EQ (bass.processor.currentVoice.state, voiceState::On);
    // At transpose 0 the voice frequency equals the table entry for the key itself.
    EXPECT_FLOAT_EQ (static_cast<float> (bass.processor.currentVoice.frequency), bass.processor.noteFrequency[60]);

    bass.processor.requestOctaveTranspose (1);
    bass.block();
    EXPECT_EQ (bass.processor.currentVoice.state, voiceState::Released);
    EXPECT_TRUE (bass.processor.heldKeys().empty());
    EXPECT_EQ (bass.processor.currentSettings().octaveTranspose, 1);

    bass.block ({ { 0, noteOn (60, 100) } });
    // Transpose 1 halves it: one octave lower than before.
    EXPECT_FLOAT_EQ (static_cast<float> (bass.processor.currentVoice.frequency),
                     bass.processor.noteFrequency[60] / 2.0f);
}

TEST (BassProcessor, WithoutAudioASettingsChangeAppliesAtOnceAndSilencesTheOwner)
{
    struct Remover : BassProcessor::AllNoteRemoverExternal
    {
        int calls = 0;
        void AllNoteRemoverExecute() override { ++calls; }
    } remover;

    // The last argument is false, and prepareToPlay followed by releaseResources leaves the
    // processor with no audio running.
    BassProcessor processor (true, true, {}, Tone::midiOutput, 0, 40, &remover, false);
    processor.prepareToPlay (44100.0, 512);
    processor.releaseResources();

    // The argument is a setting index, not a note number: 3 gives lowest note 38.
    processor.requestLowestNote (3);
    EXPECT_EQ (processor.currentSettings().lowestNote, 38);
    // Applying at once calls the owner's remover exactly once to silence what it was playing.
    EXPECT_EQ (remover.calls, 1);
    EXPECT_TRUE (processor.noteOffBurstPending()) << "the next block still ends every note";
}

TEST (BassProcessor, ToneOneAndTwoLeaveTheAudioAsHandedIn)
{
    struct Case
    {
        Tone tone;
        Lines output;
    };
    // The MIDI output tone replaces the host buffer with the generated bass; the external
    // instrument tone empties it, yet generatedMidi still holds the bass in both cases.
    const Case cases[] = { { Tone::midiOutput, { "on 48 100 @10" } }, { Tone::externalInstrument, {} } };

    for (const auto& c : cases)
    {
        BassProcessorHarness bass (c.tone);
        bass.midi.addEvent (noteOn (60, 100), 10);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (bass.audio.getWritePointer (channel), 0.5f, bass.blockSize);

        bass.processor.processBlock (bass.audio, bass.midi);
        EXPECT_EQ (describe (bass.midi), c.output) << toInt (c.tone);
        EXPECT_EQ (describe (bass.processor.generatedMidi()), (Lines { "on 48 100 @10" })) << toInt (c.tone);
        // The 0.5 fill comes back unchanged in both channels, so neither tone renders or clears
        // audio.
        EXPECT_EQ (bass.audio.findMinMax (0, 0, bass.blockSize), juce::Range<float> (0.5f, 0.5f)) << toInt (c.tone);
        EXPECT_EQ (bass.audio.findMinMax (1, 0, bass.blockSize), juce::Range<float> (0.5f, 0.5f)) << toInt (c.tone);
    }
}

TEST (BassProcessor, ParametersReachTheSynthesizerWithoutTheHost)
{
    BassProcessorHarness bass (Tone::builtInSynthesizer);
    // Index 0 sets volume, index 1 sets portamento and index 4 sets slider 2, as the checks below
    // show.
    bass.processor.setParameterAndNotifyingHostIfItHasToBe (0, 0.25f);
    bass.processor.setParameterAndNotifyingHostIfItHasToBe (1, 0.5f);
    bass.processor.setParameterAndNotifyingHostIfItHasToBe (4, 0.75f);

    EXPECT_EQ (bass.processor.patch.volume, 0.25);
    EXPECT_EQ (bass.processor.patch.portamento, 0.5);
    EXPECT_EQ (bass.processor.patch.sliderValues[2], 0.75);
    // The formulas read slider buffers, so the new value must fill every sample of the buffer.
    const double* x3 = bass.processor.voice.buffers.sliders[2];
    ASSERT_NE (x3, nullptr);
    for (int i = 0; i < bass.processor.voice.buffers.getSize(); ++i)
        ASSERT_EQ (x3[i], 0.75) << "the formulas hear it from the next block on";
}

TEST (BassProcessor, SteadyStateProcessBlockDoesNotAllocate)
{
    for (const Tone tone : { Tone::builtInSynthesizer, Tone::midiOutput })
    {
        BassProcessorHarness bass (tone);

        // A block of heavy playing: all keys down with the pedal, pass-through
        // messages, then everything released; and a settings change.
        auto heavyBlock = [&] (bool warmUp)
        {
            auto& midi = bass.midi;
            midi.clear();
            // 128 note-ons at positions 0 to 127, with velocities 1 to 127 and channels cycling 1
            // to 16; the note-offs follow at 200 to 327.
            for (int note = 0; note < 128; ++note)
                midi.addEvent (noteOn (127 - note, 1 + note % 127, 1 + note % 16), note);
            midi.addEvent (pedal (true), 130);
            midi.addEvent (juce::MidiMessage::pitchWheel (1, 100), 131);
            midi.addEvent (controller (7, 64), 132);
            for (int note = 0; note < 128; ++note)
                midi.addEvent (noteOff (note), 200 + note);
            midi.addEvent (pedal (false), 400);
            // Each timed block carries a request, so its burst and settings change are also
            // measured.
            bass.processor.requestOctaveTranspose (warmUp ? 0 : 1);

            // The counter is created just before processBlock, so only allocations inside the
            // block are counted.
            AllocationCounter counter;
            bass.processor.processBlock (bass.audio, midi);
            if (! warmUp)
            {
                EXPECT_EQ (counter.count(), 0u) << "tone " << toInt (tone);
            }
        };

        // The untimed first block lets any buffers grow to their full size before counting starts.
        heavyBlock (true);
        for (int i = 0; i < 5; ++i)
            heavyBlock (false);
    }
}
