// Every fuzz target over its seed corpus and over every input that ever made
// it fail (tests/data/fuzz-regressions/NAME): the fixed faults stay fixed.
// Under the sanitizer build an out-of-bounds read fails here too.

#include "fuzz/FuzzTargets.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

using namespace fondline;

namespace
{
struct Replay : ::testing::TestWithParam<FuzzTargets::Named>
{
    juce::ScopedJuceInitialiser_GUI juce;

    /** Runs the target over every file in the folder; returns how many. */
    static int replayFolder (const FuzzTargets::Named& target, const juce::File& folder)
    {
        int count = 0;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        {
            juce::MemoryBlock bytes;
            EXPECT_TRUE (entry.getFile().loadFileAsData (bytes)) << entry.getFile().getFullPathName();
            SCOPED_TRACE (entry.getFile().getFullPathName());
            target.run (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
            ++count;
        }
        return count;
    }
};
} // namespace

TEST_P (Replay, SeedsAndPastFailuresRunClean)
{
    const auto& target = GetParam();
    const juce::File source (FONDLINE_SOURCE_DIR);
    EXPECT_GT (replayFolder (target, source.getChildFile ("fuzz/corpus").getChildFile (target.name)), 0)
        << "every target has seeds";
    replayFolder (target, source.getChildFile ("tests/data/fuzz-regressions").getChildFile (target.name));
}

INSTANTIATE_TEST_SUITE_P (FuzzTargets, Replay, ::testing::ValuesIn (FuzzTargets::all),
                          [] (const auto& parameter) { return std::string (parameter.param.name); });
