// The factory patch library, checked from the embedded resources: names and
// categories, the older chunk layout, the counts of play modes and filters,
// that every formula compiles as stored, and that patches round-trip through
// the text form and through the writer and the loader.

#include "FormulaTestSupport.h"
#include "PatchTestSupport.h"
#include "synth/formula/FormulaText.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace fondline;

namespace
{
struct NameAndCategory
{
    const char* name;
    int category;
};

// The expected name and category of each factory patch, by library index.
const NameAndCategory factoryIndex[PatchLibrary::numFactoryPatches] = {
    { "Growl Bass FM", 0 },
    { "Violin", 5 },
    { "Taurus", 3 },
    { "Lunar Orbit", 1 },
    { "Space Invaders Lead", 1 },
    { "Theremin", 1 },
    { "Whistlers", 8 },
    { "Funky Fun Man", 4 },
    { "Gangnam Style", 1 },
    { "I Like The Electronics", 1 },
    { "Aluminium Lead", 1 },
    { "Lonely Pad", 2 },
    { "Nexus", 2 },
    { "Icy Underground City", 4 },
    { "Harp", 5 },
    { "Kick", 6 },
    { "Sin Wave", 9 },
    { "Cellophone", 5 },
    { "Bright Brass", 3 },
    { "Frequency Modulation", 9 },
    { "Jump", 4 },
    { "Frost Chant", 4 },
    { "B3 Organ", 4 },
    { "TurboPhiliOrgan", 4 },
    { "Piano", 4 },
    { "E.Piano", 4 },
    { "Wurlitzer", 4 },
    { "Majestic Keyboard", 4 },
    { "Arctique Keys", 4 },
    { "Clavieristitude", 4 },
    { "Despicable Me", 4 },
    { "Shooting Star", 4 },
    { "Square Garden", 3 },
    { "Guitar2", 5 },
    { "Bass Guitar", 0 },
    { "Long Warm Bass", 0 },
    { "Big Blue Bass", 0 },
    { "Fat Smooth Bass", 0 },
    { "Growl Bass", 0 },
    { "FM superboost", 0 },
    { "FM Motor", 7 },
    { "FM Synthesis", 9 },
    { "DistoLP", 8 },
    { "DistoHP", 8 },
    { "Ring Modulator", 9 },
    { "Annoying Frog", 7 },
    { "Weeping Willows", 7 },
    { "Clean Brass", 3 },
    { "Ice Age", 8 },
    { "R2D2", 7 },
    { "Hi Hat", 6 },
    { "Randomatic", 8 },
    { "FM Lead", 1 },
    { "Royale Deluxe", 8 },
    { "Empty", 9 },
    { "Fourier from Sawtooth to Triangle with Fake Filter", 9 },
    { "Fourier Sawtooth", 9 },
    { "Fourier Pulse with Fake Filter", 9 },
    { "Fourier Triangle", 9 },
    { "Fourier Pulse", 9 },
    { "Fourier from Sawtooth to Triangle", 9 },
    { "Fourier Sawtooth with Fake Filter", 9 },
    { "Fourier Square with Fake Filter", 9 },
    { "Fourier Triangle with Fake Filter", 9 },
    { "Fourier Square", 9 },
    { "Heavy Bass Guitar", 0 },
    { "Guitar Chorus", 5 },
    { "November Rain", 1 },
    { "Sultans of Swing", 1 },
    { "No Name2", 4 },
    { "No Name6", 3 },
    { "Flute", 1 },
    { "Xylo", 4 },
    { "Baby Keyboard", 4 },
    { "No Name7", 1 },
    { "No Name8", 1 },
    { "Echo", 4 },
    { "No Name5", 4 },
    { "No Name3", 4 },
    { "No Name4", 1 },
    { "MCBB drop", 8 },
    { "Ghost", 4 },
    { "FM Adventure", 8 },
    { "DPGL Lead", 1 },
    { "No Name1", 4 },
    { "Chinese Lead", 1 },
};

juce::MemoryBlock factoryPatch (int index)
{
    // An index with no patch gives an empty block, as the names test checks.
    return PatchLibrary::getPatchData (true, index);
}

/** The rank of a tag in the writer's order; indexed tags rank by slot. */
int rankOf (const juce::String& tag)
{
    // Tags without a slot digit rank 0 to 16 in this order.
    static const char* const fixed[] = { "PGNM", "CATG", "FACT", "PTNG", "PTNH", "WVFM", "FREQ", "RESO", "HELP",
                                         "FTYP", "POLY", "PORT", "SPMN", "RTRG", "RELP", "POLS", "VOLU" };
    for (int i = 0; i < static_cast<int> (std::size (fixed)); ++i)
        if (tag == fixed[i])
            return i;
    // The last character is taken as the slot digit; VCO and EXP tags interleave per slot, so VCO3
    // ranks 106 and EXP3 107, and the five per-slot tags follow, so ENV2 ranks 200 + 10 + 3 = 213.
    const int n = tag.getLastCharacter() - '0';
    const auto prefix = tag.substring (0, 3);
    if (prefix == "VCO" || prefix == "EXP")
        return 100 + 2 * n + (prefix == "EXP" ? 1 : 0);
    const char* const perSlot[] = { "SLD", "WAV", "GGG", "ENV", "REL" };
    for (int k = 0; k < 5; ++k)
        if (prefix == perSlot[k])
            return 200 + 5 * n + k;
    // Any other tag ranks -1, which fails the rising-order check after any known tag.
    return -1;
}

juce::String unquoted (const juce::String& value)
{
    // Strips the surrounding quotes, then turns escaped quotes and backslashes back into plain
    // characters, so chunk values compare with the formula texts held by a loaded patch.
    return value.unquoted().replace ("\\\"", "\"").replace ("\\\\", "\\");
}
} // namespace

TEST (FactoryPatches, NamesAndCategoriesAsListed)
{
    for (int i = 0; i < PatchLibrary::numFactoryPatches; ++i)
    {
        juce::String name;
        int category = -1;
        ASSERT_TRUE (PatchLibrary::getNameAndCategory (true, i, name, category)) << i;
        EXPECT_EQ (name, factoryIndex[i].name) << i;
        EXPECT_EQ (category, factoryIndex[i].category) << i;
    }
    juce::String name;
    int category = 0;
    // Past the listed patches there is neither a name nor data.
    EXPECT_FALSE (PatchLibrary::getNameAndCategory (true, 86, name, category));
    EXPECT_TRUE (factoryPatch (86).isEmpty());
}

TEST (FactoryPatches, OlderLayoutAndLibraryCounts)
{
    std::map<int, int> polyCount, filterCount;
    std::set<int> withoutFactoryFlag;
    std::set<juce::String> withFilterType3;

    for (int i = 0; i < PatchLibrary::numFactoryPatches; ++i)
    {
        const auto chunks = PatchChunks::of (factoryPatch (i));
        SCOPED_TRACE (factoryIndex[i].name);

        // The factory patches use the older layout, which stores none of these four chunks.
        for (const char* absent : { "PTNG", "PTNH", "RTRG", "VOLU" })
            EXPECT_FALSE (chunks.has (absent)) << absent;

        // Adding the four has() results counts the flags present; they must be all there or all
        // absent.
        const int flags = chunks.has ("FACT") + chunks.has ("SPMN") + chunks.has ("RELP") + chunks.has ("POLS");
        EXPECT_TRUE (flags == 0 || flags == 4);
        if (flags == 0)
            withoutFactoryFlag.insert (i);

        // Ranks must rise strictly through the chunk list, so chunks keep the writer's order and
        // no tag repeats.
        int previousRank = -1;
        for (const auto& chunk : chunks.list)
        {
            const int rank = rankOf (chunk.tag);
            EXPECT_GT (rank, previousRank) << chunk.tag << " out of the writer's order";
            previousRank = rank;
        }
        // All nine slider values are stored in every patch.
        for (int n = 1; n <= 9; ++n)
            EXPECT_TRUE (chunks.has (("SLD" + juce::String (n)).toRawUTF8()));

        ++polyCount[chunks.value ("POLY").getIntValue()];
        const int filterType = chunks.value ("FTYP").getIntValue();
        ++filterCount[filterType];
        if (filterType == 3)
            withFilterType3.insert (unquoted (chunks.value ("PGNM")));
        if (filterType == 4)
        {
            // Patches with filter type 4 store both filter formulas as the quoted text 0.
            EXPECT_EQ (chunks.value ("FREQ"), "\"0\"");
            EXPECT_EQ (chunks.value ("RESO"), "\"0\"");
        }
    }

    // Twenty-two patches store none of the four flag chunks, among them indices 35 and 38.
    EXPECT_EQ (withoutFactoryFlag.size(), 22u);
    EXPECT_EQ (withoutFactoryFlag.count (35), 1u);
    EXPECT_EQ (withoutFactoryFlag.count (38), 1u);
    // Both maps total 86, one entry per patch: 28 + 48 + 10 by play mode and 20 + 49 + 3 + 14 by
    // filter type.
    EXPECT_EQ (polyCount, (std::map<int, int> { { 0, 28 }, { 1, 48 }, { 2, 10 } }));
    EXPECT_EQ (filterCount, (std::map<int, int> { { 0, 20 }, { 1, 49 }, { 3, 3 }, { 4, 14 } }));
    EXPECT_EQ (withFilterType3, (std::set<juce::String> { "Growl Bass FM", "DistoHP", "Heavy Bass Guitar" }));
}

TEST (FactoryPatches, TheSmallestIsStoredExactly)
{
    juce::String text, error;
    // Index 54 is Empty, the smallest patch, so its whole text form is compared literally, number
    // formatting such as 0.0 and 1.0 included.
    const auto bytes = factoryPatch (54);
    ASSERT_TRUE (PatchText::toText (bytes.getData(), bytes.getSize(), text, error));
    EXPECT_EQ (text, "PGNM \"Empty\"\nCATG 9\nFACT 1\nWVFM \"0\"\nFREQ \"0\"\nRESO \"0\"\nHELP \"\"\nFTYP 4\nPOLY 1\n"
                     "PORT 0.0\nSPMN 1\nRELP 1\nPOLS 0.5\nSLD1 0.37\nSLD2 0.42\nSLD3 0.5\nSLD4 0.42\nSLD5 1.0\n"
                     "SLD6 1.0\nSLD7 1.0\nSLD8 0.5\nSLD9 0.5\n");
}

TEST (FactoryPatches, EveryFormulaCompilesAsStoredAndEveryCurveIsUsed)
{
    PreparedSynth synth;
    auto& p = synth.processor;

    for (int i = 0; i < PatchLibrary::numFactoryPatches; ++i)
    {
        SCOPED_TRACE (factoryIndex[i].name);
        const auto chunks = PatchChunks::of (factoryPatch (i));
        // Loading compiles every formula; each field below must hold exactly its stored text and
        // be compiled, so a field left with some other text shows up here.
        p.load (true, i);

        // No field fell back to an earlier formula: each holds its stored text, compiled.
        const std::pair<const char*, const FormulaField*> mainFields[] = { { "WVFM", &p.patch.waveForm },
                                                                           { "FREQ", &p.patch.filterFrequency },
                                                                           { "RESO", &p.patch.filterResonance } };
        for (const auto& [tag, field] : mainFields)
        {
            EXPECT_EQ (field->text, unquoted (chunks.value (tag))) << tag;
            EXPECT_TRUE (field->isCompiled()) << tag;
            // The three main formulas must not give an S1-valued result.
            EXPECT_EQ (field->resultFlags() & flagS1, 0) << tag;
        }

        for (int n = 1; n <= 9; ++n)
        {
            const juce::String digit (n);
            for (const auto& [prefix, field] :
                 { std::pair { "VCO", p.patch.getOscillator (n) }, std::pair { "EXP", p.patch.getExpression (n) } })
            {
                const auto tag = prefix + digit;
                // getOscillator and getExpression give null for unused slots, and a chunk must be
                // stored exactly when its slot is used.
                ASSERT_EQ (field != nullptr, chunks.has (tag.toRawUTF8())) << tag << " stored iff used";
                if (field == nullptr)
                    continue;
                EXPECT_EQ (field->text, unquoted (chunks.value (tag.toRawUTF8()))) << tag;
                EXPECT_TRUE (field->isCompiled()) << tag;
                // The dependency rule: only higher-numbered oscillators and expressions.
                for (const char* name : { "VCO", "Y" })
                    for (const int j : FormulaText::find (field->expandedText, name))
                        EXPECT_GT (j, n - 1) << tag << " uses " << name << j + 1;
            }

            const std::pair<const char*, const DrawnCurve*> curves[] = {
                { "WAV", p.patch.curves.waveCurves[n - 1].get() },
                { "GGG", p.patch.curves.transferCurves[n - 1].get() },
                { "ENV", p.patch.curves.envelopeCurves[n - 1].get() },
                { "REL", p.patch.curves.releaseCurves[n - 1].get() },
            };
            // Each of the four curve kinds is stored for a slot exactly when the loaded patch
            // holds that curve.
            for (const auto& [prefix, curve] : curves)
                EXPECT_EQ (curve != nullptr, chunks.has ((prefix + digit).toRawUTF8()))
                    << prefix << n << " stored iff used";
        }
        // No compile message may remain after loading.
        EXPECT_TRUE (p.patch.compileMessage.isEmpty()) << p.patch.compileMessage;
    }
}

TEST (FactoryPatches, TextFormAndWriterRoundTrips)
{
    const auto sources = juce::File (FONDLINE_SOURCE_DIR).getChildFile ("resources/patches");
    EquasynAudioProcessor loaded, reloaded;

    for (int i = 0; i < PatchLibrary::numFactoryPatches; ++i)
    {
        SCOPED_TRACE (factoryIndex[i].name);
        const auto bytes = factoryPatch (i);

        // text -> binary -> text gives the source text back
        juce::String text, error;
        ASSERT_TRUE (PatchText::toText (bytes.getData(), bytes.getSize(), text, error)) << error;
        // Converting the stored bytes to text must reproduce the source file user<i>.txt character
        // for character.
        EXPECT_EQ (text, sources.getChildFile ("user" + juce::String (i) + ".txt").loadFileAsString());

        // writer -> loader -> writer gives the same bytes
        loaded.load (true, i);
        // Writing the loaded state, reading it into a second processor and writing again must give
        // identical bytes, so the writer and loader lose nothing between them.
        const auto written = stateOf (loaded);
        reloaded.setStateInformation (written.getData(), static_cast<int> (written.getSize()));
        EXPECT_EQ (stateOf (reloaded), written);
    }
}
