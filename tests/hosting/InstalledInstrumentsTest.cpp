// The instruments the chooser offers: found in the standard folders without
// loading any plug-in's code, LV2 instruments only, VST3 bundles and VST-2
// files by name.

#include "hosting/InstalledInstruments.h"
#include "tests/support/TestInstruments.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace fondline;

namespace
{
// Tests the two ways of listing instruments. The first test builds a fake plug-in tree in a
// temporary folder whose files hold no real code, so a pass shows that the listing comes from
// folder names, file names and moduleinfo.json alone. The second checks the installed test
// instruments and skips when they are absent. findByIdentifier scans linearly and returns a
// pointer into the vector, or null when no entry matches; that pointer stays valid only while the
// vector is unchanged.
const InstalledInstrument* findByIdentifier (const std::vector<InstalledInstrument>& found,
                                             const juce::String& identifier)
{
    for (const auto& instrument : found)
        if (instrument.identifier == identifier)
            return &instrument;
    return nullptr;
}
} // namespace

TEST (InstalledInstruments, BundlesAndFilesAreNamedAfterThemAndABundlesOwnFoldersAreNoBundles)
{
    // Only the unused temporary path is taken; it becomes the root folder and is removed
    // recursively at the end.
    juce::TemporaryFile temporary;
    const auto root = temporary.getFile();
    const auto vst3 = root.getChildFile ("vst3"), vst2 = root.getChildFile ("vst");
    const auto bundle = vst3.getChildFile ("Maker/Bass Thing.vst3");
    ASSERT_TRUE (bundle.getChildFile ("Contents/x86_64-linux").createDirectory());
    // A .vst3 folder inside a bundle's own folders, which must not be listed as a bundle of its
    // own.
    ASSERT_TRUE (bundle.getChildFile ("Contents/Resources/Inner.vst3").createDirectory());
    bundle.getChildFile ("Contents/x86_64-linux/Bass Thing.so").replaceWithText ("not loaded");
    // The listed name and maker come from this file; the maker is the factory's vendor.
    bundle.getChildFile ("Contents/Resources/moduleinfo.json")
        .replaceWithText (R"({ "Name": "Bass Thing", "Factory Info": { "Vendor": "Somebody" } })");
    // An empty bundle is still listed, named after its folder, with an empty maker.
    ASSERT_TRUE (vst3.getChildFile ("Broken.vst3").createDirectory());
    ASSERT_TRUE (vst2.getChildFile ("sub").createDirectory());
    // Placed in a subfolder, so the VST-2 search must descend; the file is no library, so listing
    // must not load it.
    vst2.getChildFile ("sub/Organ.so").replaceWithText ("not a library at all");
    vst2.getChildFile ("readme.txt").replaceWithText ("no plug-in");

    auto found = findInstrumentFiles (juce::FileSearchPath (vst3.getFullPathName()),
                                      juce::FileSearchPath (vst2.getFullPathName()));
    std::sort (found.begin(), found.end(), [] (const auto& a, const auto& b) { return a.name < b.name; });

    // Three entries: the .txt file and the nested bundle are left out.
    ASSERT_EQ (found.size(), 3u);
    EXPECT_EQ (found[0].name, "Bass Thing");
    EXPECT_EQ (found[0].format, "VST3");
    EXPECT_EQ (found[0].maker, "Somebody");
    // A VST3 is identified by its bundle folder, a VST-2 by its .so file.
    EXPECT_EQ (found[0].identifier, bundle.getFullPathName());
    EXPECT_EQ (found[1].name, "Broken");
    EXPECT_EQ (found[1].maker, "");
    EXPECT_EQ (found[2].name, "Organ");
    EXPECT_EQ (found[2].format, "VST-2");
    EXPECT_EQ (found[2].identifier, vst2.getChildFile ("sub/Organ.so").getFullPathName());
    root.deleteRecursively();
}

TEST (InstalledInstruments, TheInstalledLv2InstrumentsAreListedWithTheirMakersAndLv2EffectsAreNot)
{
    const auto& kars = testInstruments[0];
    const auto& jx10 = testInstruments[2];
    if (! isInstalled (kars) || ! isInstalled (jx10))
        GTEST_SKIP() << absentReason (kars) << " or " << absentReason (jx10);

    // The time is printed for information only, never asserted.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto found = findInstalledInstruments();
    std::cout << "[ figures  ] " << found.size() << " instruments found in "
              << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - started) << " ms" << std::endl;

    const auto* karsFound = findByIdentifier (found, kars.identifier);
    ASSERT_NE (karsFound, nullptr);
    EXPECT_EQ (karsFound->name, "Kars");
    EXPECT_EQ (karsFound->format, "LV2");
    EXPECT_FALSE (karsFound->maker.isEmpty());
    ASSERT_NE (findByIdentifier (found, jx10.identifier), nullptr);
    // A known LV2 effect must be absent.
    EXPECT_EQ (findByIdentifier (found, "http://distrho.sf.net/plugins/3BandEQ"), nullptr) << "an effect";

    if (isInstalled (testInstruments[1]))
    {
        EXPECT_NE (findByIdentifier (found, testInstruments[1].identifier), nullptr) << "Kars as VST-2";
    }

    // Expects natural order, so a name like Synth 2 sorts before Synth 10.
    EXPECT_TRUE (std::is_sorted (found.begin(), found.end(),
                                 [] (const auto& a, const auto& b) { return a.name.compareNatural (b.name) < 0; }));
}
