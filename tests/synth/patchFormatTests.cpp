// Loading and writing patches: defaults for what a patch lacks, the reading
// discipline on damaged data, user patch files and lookup by name.

#include "FormulaTestSupport.h"
#include "PatchTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace fondline;

namespace
{
// Builds the path from the test data directory's "patches" folder and returns the file's contents
// as patch text, which callers turn into binary with binaryPatch before loading.
juce::String fixture (const char* name)
{
    return juce::File (FONDLINE_TEST_DATA_DIR).getChildFile ("patches").getChildFile (name).loadFileAsString();
}

// Hands raw bytes to the processor the way a host restores saved state; the length is narrowed to
// int because setStateInformation takes an int size.
void load (EquasynAudioProcessor& p, const juce::MemoryBlock& bytes)
{
    p.setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));
}

// Text overload: the patch text is converted to its binary form first, so tests can write patches
// in the readable form.
void load (EquasynAudioProcessor& p, const juce::String& text)
{
    load (p, binaryPatch (text));
}
} // namespace

TEST (PatchFormat, EveryChunkKindSurvivesWriterAndLoader)
{
    // The binary form is kept so that the writer's output can later be compared byte for byte
    // against exactly what was loaded.
    const auto stored = binaryPatch (fixture ("every-chunk.txt"));
    PreparedSynth synth;
    auto& p = synth.processor;
    load (p, stored);

    EXPECT_EQ (p.patch.programName,
               juce::String (juce::CharPointer_UTF8 ("Basse \xc3\xa0 l'\xc3\xa9toile \"\xe2\x88\x9e\"")));
    EXPECT_EQ (p.patch.category, 7);
    EXPECT_FALSE (p.patch.isFactoryPatch);
    EXPECT_EQ (p.patch.patternG, "x * x + y");
    EXPECT_EQ (p.patch.patternH, "max(x, 0)");
    EXPECT_EQ (p.patch.helpText, "X1 colour\nX2 cut-off\tX3 resonance");
    EXPECT_EQ (p.patch.filterType, 2);
    EXPECT_EQ (p.patch.polyMode, 1);
    EXPECT_FLOAT_EQ (static_cast<float> (p.patch.portamento), 0.25f);
    EXPECT_EQ (p.patch.pedalHoldsMonoNote, 0);
    EXPECT_EQ (p.patch.returnToHeldKey, 0);
    EXPECT_EQ (p.patch.refitLegatoGlide, 0);
    EXPECT_FLOAT_EQ (static_cast<float> (p.patch.chordWindowFactor), 0.75f);
    EXPECT_FLOAT_EQ (static_cast<float> (p.patch.volume), 0.8f);
    EXPECT_FLOAT_EQ (static_cast<float> (p.patch.sliderValues[8]), 0.9f);
    // sliderValues is zero-based while slider tags count from one (SLD1 lands in sliderValues[0]
    // in a later test), so index 8 is the ninth slider; exact equality is used because the buffer
    // must hold the same double as the patch.
    EXPECT_EQ (p.voice.buffers.sliders[8][0], p.patch.sliderValues[8]); // the slider buffer follows at once
    // Slots are numbered 1 to 9; a later test shows that slots no formula uses are dropped on
    // load, so all nine exist here only because the fixture's formulas refer to every one of them.
    for (int n = 1; n <= 9; ++n)
    {
        ASSERT_NE (p.patch.getOscillator (n), nullptr);
        ASSERT_NE (p.patch.getExpression (n), nullptr);
        EXPECT_TRUE (p.patch.getExpression (n)->isCompiled());
    }
    EXPECT_EQ (p.patch.getExpression (9)->text, "X9 * 2");
    // waveCurves is zero-based like the sliders, so [1] is the second wave curve, which the
    // fixture gives four points.
    EXPECT_EQ (p.patch.curves.waveCurves[1]->getPoints().size(), 4u);

    // The writer gives back the stored bytes (the fixture is in canonical order).
    EXPECT_EQ (stateOf (p), stored);

    // The writer appends: a block that holds bytes keeps them in front.
    juce::MemoryBlock block ("ab", 2);
    p.getStateInformation (block);
    // Only the size is checked: the two bytes of "ab" plus the full stored patch, so nothing
    // already in the block was overwritten or cleared.
    EXPECT_EQ (block.getSize(), stored.getSize() + 2);
}

TEST (PatchFormat, AnEmptyBlockResetsOnlyWhatALoadAlwaysResets)
{
    EquasynAudioProcessor p;
    p.load ("Heavy Bass Guitar");
    // These two are moved away from their defaults so that the checks below can show the empty
    // load put them back.
    p.patch.returnToHeldKey = 0;
    p.patch.chordWindowFactor = 0.9;
    // A null pointer with zero size still runs the reset part of a load; values a load does not
    // reset, such as the name, category and filter type expected below, stay as the previously
    // loaded patch left them.
    p.setStateInformation (nullptr, 0);

    EXPECT_EQ (p.patch.waveForm.text, "0");
    EXPECT_EQ (p.patch.filterFrequency.text, "0");
    EXPECT_EQ (p.patch.filterResonance.text, "0");
    // After the reset the waveform formula is "0", so no formula refers to oscillator 1 and its
    // slot is gone.
    EXPECT_EQ (p.patch.getOscillator (1), nullptr); // nothing uses it any more
    EXPECT_EQ (p.patch.curves.envelopeCurves[1], nullptr);
    EXPECT_EQ (p.patch.returnToHeldKey, 1);
    EXPECT_EQ (p.patch.chordWindowFactor, 0.5);
    EXPECT_EQ (p.patch.programName, "Heavy Bass Guitar");
    EXPECT_EQ (p.patch.category, 0);
    EXPECT_EQ (p.patch.filterType, 3);
}

TEST (PatchFormat, FactoryPatchesKeepTheVolumeAndAreMarkedFactory)
{
    EquasynAudioProcessor p;
    // The volume is set through the parameter path before the load; the check below shows the
    // factory load leaves it at 0.3 instead of taking a value from the patch.
    p.setParameterAndNotifyingHostIfItHasToBe (0, 0.3f);
    p.patch.returnToHeldKey = 0;
    // As the patch carries none of those chunks, isFactoryPatch must come from the factory flag of
    // the call, and the play settings must be the defaults a load applies, overriding the 0 set
    // above.
    p.load (true, 35); // "Long Warm Bass": no FACT, SPMN, RELP, POLS
    EXPECT_EQ (p.patch.programName, "Long Warm Bass");
    EXPECT_FLOAT_EQ (static_cast<float> (p.patch.volume), 0.3f);
    EXPECT_TRUE (p.patch.isFactoryPatch);
    EXPECT_EQ (p.patch.returnToHeldKey, 1);
    EXPECT_EQ (p.patch.pedalHoldsMonoNote, 1);
    EXPECT_EQ (p.patch.chordWindowFactor, 0.5);

    // An index past the factory list is ignored rather than clearing the patch, so the earlier
    // name remains.
    p.load (true, 86); // no such patch: nothing happens
    EXPECT_EQ (p.patch.programName, "Long Warm Bass");
}

TEST (PatchFormat, ALoadReleasesTheSoundingVoice)
{
    EquasynAudioProcessor p;
    p.currentVoice.state = voiceState::On;
    // Loading while the voice is On moves it to Released and sets restart flags for both the poly
    // and the mono path.
    p.load (true, 65);
    EXPECT_EQ (p.currentVoice.state, voiceState::Released);
    EXPECT_TRUE (p.voice.polyReleaseRestart);
    EXPECT_TRUE (p.voice.monoReleaseRestart);
}

TEST (PatchFormat, MissingPlayModeAndGlideTakeTheirDefaults)
{
    EquasynAudioProcessor p;
    // Non-default values are set first so that a patch lacking the play-mode and glide chunks is
    // seen to reset them to 0 rather than keep them.
    p.patch.polyMode = 2;
    p.patch.portamento = 0.7;
    load (p, juce::String ("PGNM \"x\"\nCATG 0\nWVFM \"sin(VCO1)\"\n"));
    EXPECT_EQ (p.patch.polyMode, 0);
    EXPECT_EQ (p.patch.portamento, 0.0);
    // No VCO1 chunk is present, yet the waveform uses VCO1, so the slot is still created; its text
    // is then the default seen in the damaged-stream test.
    EXPECT_NE (p.patch.getOscillator (1), nullptr);
}

TEST (PatchFormat, OscillatorsAndExpressionsInAnyOrderUntilTheFirstSlider)
{
    EquasynAudioProcessor p;
    // Before the first slider, VCO and EXP chunks may come in any mix; the VCO1 after SLD1 does
    // not replace the earlier text, so oscillator 1 keeps "f * 2".
    load (p, juce::String ("WVFM \"sin(VCO1) + sin(VCO2) * Y2\"\n"
                           "VCO1 \"f * 2\"\nEXP2 \"vel\"\nVCO2 \"f * 3\"\n"
                           "SLD1 0.5\nVCO1 \"f * 4\"\n"));
    EXPECT_EQ (p.patch.getOscillator (1)->text, "f * 2");
    EXPECT_EQ (p.patch.getOscillator (2)->text, "f * 3");
    EXPECT_EQ (p.patch.getExpression (2)->text, "vel");
    EXPECT_EQ (p.patch.sliderValues[0], 0.5);
}

TEST (PatchFormat, ChunksForSlotsNoFormulaUsesAreReadPast)
{
    EquasynAudioProcessor p;
    // The waveform uses WAVE1 of VCO2 and Y1, so oscillator 2, expression 1 and wave curve 1 are
    // kept; VCO1 and the GGG1 transfer curve are unused, so their bytes are read past and nothing
    // is stored for them.
    load (p,
          juce::String ("WVFM \"WAVE1(VCO2) * Y1\"\n"
                        "VCO1 \"f * 9\"\nEXP1 \"0.5\"\nVCO2 \"f * 2\"\n"
                        "SLD1 0.25\nWAV1 (0, 0) (224, 200)\nGGG1 (0, 0) (224, 0)\nENV1 (0, 0) (172, 0)\nSLD2 0.75\n"));
    EXPECT_EQ (p.patch.getOscillator (1), nullptr);
    EXPECT_EQ (p.patch.getExpression (1)->text, "0.5");
    EXPECT_EQ (p.patch.getOscillator (2)->text, "f * 2");
    // The last WAV1 point is (224, 200), so its y of 200 shows the curve was read in full.
    EXPECT_EQ (p.patch.curves.waveCurves[0]->getPoints().back().y, 200);
    EXPECT_EQ (p.patch.curves.transferCurves[0], nullptr);
    EXPECT_EQ (p.patch.sliderValues[1], 0.75); // read after the skipped curves
}

TEST (PatchFormat, DamagedStreamsLoadWhatComesBeforeTheDamage)
{
    // A well-formed stream; each case below damages its own copy in one way and checks what still
    // loaded.
    const auto good =
        binaryPatch (juce::String ("PGNM \"Damaged\"\nCATG 3\nWVFM \"sin(VCO1)\"\nFTYP 1\nVCO1 \"f * 2\"\n"
                                   "SLD1 0.5\nSLD2 0.25\nSLD3 0.125\n"));
    // find_end takes the last match because a tag such as VCO1 also appears earlier inside the
    // WVFM formula text, and the chunk itself comes after it.
    const auto offsetOf = [&good] (const char* tag)
    {
        const auto* begin = static_cast<const char*> (good.getData());
        const auto* end = begin + good.getSize();
        const auto* at = std::find_end (begin, end, tag, tag + 4); // the chunk, after any use in a formula
        EXPECT_NE (at, end) << tag;
        return static_cast<size_t> (at - begin);
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        double slider2;
        const char* oscillator;
    };
    // An eight-byte chunk tagged ZZZZ is spliced in just before SLD2; the expected results show
    // reading stops there, keeping VCO1 and SLD1 but losing SLD2.
    juce::MemoryBlock unknownChunk (good.getData(), offsetOf ("SLD2"));
    unknownChunk.append ("ZZZZ\0\0\0\0", 8);
    unknownChunk.append (static_cast<const char*> (good.getData()) + offsetOf ("SLD2"),
                         good.getSize() - offsetOf ("SLD2"));

    juce::MemoryBlock overlongText = good;
    // Offset plus four is the first byte after the VCO1 tag; the VCO1 text is then refused, so
    // oscillator 1 ends up with its default text and SLD2 is never reached.
    overlongText[static_cast<int> (offsetOf ("VCO1") + 4)] = 100; // its count runs past the end

    juce::MemoryBlock pointsPastTheEnd =
        binaryPatch (juce::String ("WVFM \"WAVE1(VCO1)\"\nSLD1 0.5\nWAV1 (0, 0) (224, 200)\nSLD2 0.25\n"));
    // This stream has no VCO1 chunk at all, so oscillator 1 takes the default text whatever
    // happens to the curve.
    pointsPastTheEnd.setSize (pointsPastTheEnd.getSize() - 12); // cut inside WAV1

    const Case cases[] = {
        { "unknown chunk", unknownChunk, 0.0, "f * 2" },
        { "text count past the end", overlongText, 0.0, "f * 1.1225 ^ ptb" },
        { "cut inside a point list", pointsPastTheEnd, 0.0, "f * 1.1225 ^ ptb" },
        { "cut inside a tag", juce::MemoryBlock (good.getData(), good.getSize() - 3), 0.25, "f * 2" },
    };

    for (const auto& c : cases)
    {
        EquasynAudioProcessor p;
        load (p, c.bytes);
        EXPECT_EQ (p.patch.sliderValues[1], c.slider2) << c.what;
        ASSERT_NE (p.patch.getOscillator (1), nullptr) << c.what;
        EXPECT_EQ (p.patch.getOscillator (1)->text, c.oscillator) << c.what;
        // Whatever the damage, the waveform formula must be left compiled.
        EXPECT_TRUE (p.patch.waveForm.isCompiled()) << c.what;
    }
}

TEST (PatchFormat, RandomBytesNeverCrashAndLeaveAnEvaluablePatch)
{
    PreparedSynth synth;
    auto& p = synth.processor;
    // A fixed seed makes the 400 rounds produce the same damaged inputs on every run.
    juce::Random random (0xbad);

    for (int round = 0; round < 400; ++round)
    {
        auto bytes = PatchLibrary::getPatchData (true, random.nextInt (PatchLibrary::numFactoryPatches));
        const int flips = random.nextInt (8);
        for (int k = 0; k < flips; ++k)
            bytes[random.nextInt (static_cast<int> (bytes.getSize()))] = static_cast<char> (random.nextInt (256));
        // After up to seven random byte changes the data is cut to a random length from 0 to its
        // full size, so empty and tag-split inputs occur too.
        bytes.setSize (static_cast<size_t> (random.nextInt (static_cast<int> (bytes.getSize()) + 1)));

        load (p, bytes);
        // The compiled waveform is run after each load to show that what compiled from damaged
        // bytes can be evaluated.
        if (p.patch.waveForm.isCompiled())
            p.patch.waveForm.compiled->evaluate (0, 16);
        juce::String text, error;
        // The dump's result is not checked; it only has to return without crashing on the same
        // bytes.
        PatchText::toText (bytes.getData(), bytes.getSize(), text, error);
    }
}

//==============================================================================
TEST (UserPatches, ListedAfterTheFactoryPatchesUntilTheFirstGap)
{
    ScopedUserDataFolder userData;
    userData.writeUserPatch (0, "PGNM \"Mine\"\nCATG 0\nWVFM \"sin(VCO1)\"\n");
    userData.writeUserPatch (1, "PGNM \"Heavy Bass Guitar\"\nCATG 0\nWVFM \"0.5\"\n");
    userData.writeUserPatch (2, "PGNM \"Mine\"\nCATG 0\n");
    // Slot 3 has no CATG chunk, so it counts as a gap: slot 4 is never listed, and its name is not
    // found below.
    userData.writeUserPatch (3, "PGNM \"No category\"\n"); // ends the scan
    userData.writeUserPatch (4, "PGNM \"Hidden\"\nCATG 0\n");

    juce::String name;
    int category = -1;
    EXPECT_TRUE (PatchLibrary::getNameAndCategory (false, 2, name, category));
    EXPECT_FALSE (PatchLibrary::getNameAndCategory (false, 3, name, category));
    EXPECT_EQ (name, "No category"); // the name is written as soon as it is read

    bool factory = false;
    int index = -1;
    // Slot 1 carries this name too, but the factory list is searched with priority.
    ASSERT_TRUE (PatchLibrary::findPatch ("Heavy Bass Guitar", factory, index));
    EXPECT_TRUE (factory); // a factory patch wins over a user file of the same name
    EXPECT_EQ (index, 65);
    // Slots 0 and 2 share the name.
    ASSERT_TRUE (PatchLibrary::findPatch ("Mine", factory, index));
    EXPECT_FALSE (factory);
    EXPECT_EQ (index, 0); // the lowest user index
    EXPECT_FALSE (PatchLibrary::findPatch ("Hidden", factory, index));

    EquasynAudioProcessor p;
    p.load ("Mine");
    EXPECT_EQ (p.patch.waveForm.text, "sin(VCO1)");
    EXPECT_FALSE (p.patch.isFactoryPatch);
    p.load ("Hidden"); // not found: nothing happens
    EXPECT_EQ (p.patch.programName, "Mine");
}

TEST (UserPatches, MissingOrUnreadableFilesAreNoPatch)
{
    ScopedUserDataFolder userData;
    // With a directory standing where the user0 file should be, slot 0 cannot be read and counts
    // as no patch; slot 7 has no file at all.
    PatchLibrary::userPatchFile (0).createDirectory(); // a folder in place of the file
    juce::String name;
    int category = 0;
    EXPECT_FALSE (PatchLibrary::getNameAndCategory (false, 0, name, category));
    EXPECT_FALSE (PatchLibrary::getNameAndCategory (false, 7, name, category));

    int size = -1;
    // Both a default-constructed File and a directory give a null result.
    EXPECT_EQ (PatchLibrary::readWholeFile (juce::File(), size), nullptr);
    EXPECT_EQ (PatchLibrary::readWholeFile (PatchLibrary::userPatchFile (0), size), nullptr);

    ASSERT_TRUE (PatchLibrary::userPatchFile (1).create()); // an empty file
    // An empty file is readable, with a non-null result and size 0, so an empty file differs from
    // a missing one.
    EXPECT_NE (PatchLibrary::readWholeFile (PatchLibrary::userPatchFile (1), size), nullptr);
    EXPECT_EQ (size, 0);
    // User files are named user followed by the index and ".eqs", inside a folder named Equasyn.
    EXPECT_EQ (PatchLibrary::userPatchFile (3).getFileName(), "user3.eqs");
    EXPECT_EQ (PatchLibrary::userPatchFile (3).getParentDirectory().getFileName(), "Equasyn");
}
