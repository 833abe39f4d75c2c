// Damaged patch files and patch texts: every command that reads them gives
// the same answer, a failure names the line, the byte or the formula, and
// nothing is written.

#include "CliRunner.h"

#include <gtest/gtest.h>

using namespace fondline;

namespace
{
// Each test gets a scratch folder for outputs; the damaged inputs come from the test data folder.
struct PatchInput : ::testing::Test
{
    juce::File dir = juce::File::createTempFile ("patchin");

    void SetUp() override { dir.createDirectory(); }
    void TearDown() override { dir.deleteRecursively(); }

    juce::String path (const juce::String& name) const { return dir.getChildFile (name).getFullPathName().quoted(); }
};
} // namespace

TEST_F (PatchInput, TextIsReadTheSameWayByDumpBuildAndRender)
{
    struct Case
    {
        const char* file;
        const char* error; ///< empty: the text is good
    };
    const Case cases[] = {
        { "patches/volu-ff.txt", "line 1: not valid UTF-8" },
        { "patches/latin1.txt", "line 1: not valid UTF-8" },
        { "patches/nul.txt", "line 2: a zero byte" },
        { "patches/utf16.txt", "line 1: a zero byte" },
        { "patches/volu-overflow.txt", "line 2: VOLU takes a number within the range of a 32-bit float" },
        { "patches/bom.txt", "" },
    };

    for (const auto& c : cases)
    {
        const auto source = dataFile (c.file);
        // All three commands read the same source, so their answers can be checked against one
        // expectation.
        const CliResult results[] = {
            runCli ("patch dump " + source),
            runCli ("patch build " + source + " -o " + path ("out.eqs")),
            runCli ("patch render " + source + " --seconds 0.05 -o " + path ("out.wav")),
        };
        for (const auto& result : results)
        {
            // The good text must succeed everywhere; every damaged text must fail with status 1.
            EXPECT_EQ (result.status, *c.error == 0 ? 0 : 1) << c.file << ": " << result.err;
            EXPECT_TRUE (result.err.contains (c.error)) << c.file << ": " << result.err;
            EXPECT_EQ (result.err.trimEnd().indexOf ("\n"), -1) << c.file << ": " << result.err;
        }
        // A good text leaves two files, out.eqs from build and out.wav from render. A bad one
        // leaves none, not even a partial or temporary file.
        EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), *c.error == 0 ? 2 : 0) << c.file;
        // The folder is emptied between cases, so each count starts from zero.
        dir.deleteRecursively();
        dir.createDirectory();
    }
}

TEST_F (PatchInput, RenderRefusesAPatchThatDoesNotLoadWhole)
{
    struct Case
    {
        const char* file;
        const char* error;
    };
    const Case cases[] = {
        { "patches/empty.eqs", "empty" },
        { "patches/random.eqs", "byte 0: unknown chunk" },
        { "patches/truncated.eqs", "runs past the end" },
        { "patches/reordered.eqs", "byte 0: CATG" },
        { "patches/bad-formula.txt", "VCO1 \"sin(\": " },
    };

    for (const auto& c : cases)
    {
        const auto result = runCli ("patch render " + dataFile (c.file) + " --seconds 0.05 -o " + path ("out.wav"));
        EXPECT_EQ (result.status, 1) << c.file;
        EXPECT_TRUE (result.err.startsWith ("fondline-cli patch render: ")) << c.file << ": " << result.err;
        EXPECT_TRUE (result.err.contains (c.error)) << c.file << ": " << result.err;
        EXPECT_EQ (result.err.trimEnd().indexOf ("\n"), -1) << c.file << ": " << result.err;
        // Render must fail before it writes out.wav, even partly.
        EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 0) << c.file;
    }
}

TEST_F (PatchInput, BuildRefusesASourceItCannotRead)
{
    dir.getChildFile ("folder.txt").createDirectory();
    // /dev/null, a folder, and a file that does not exist must each be refused without creating
    // out.eqs.
    const juce::String cases[] = { "/dev/null", path ("folder.txt"), path ("absent.txt") };
    for (const auto& source : cases)
    {
        const auto result = runCli ("patch build " + source + " -o " + path ("out.eqs"));
        EXPECT_EQ (result.status, 1) << source;
        EXPECT_EQ (result.err.trimEnd().indexOf ("\n"), -1) << source << ": " << result.err;
        EXPECT_FALSE (dir.getChildFile ("out.eqs").exists()) << source;
    }
}

TEST_F (PatchInput, ALongPointListDumpsAndBuildsBack)
{
    // 200,000 points on one line.
    juce::MemoryOutputStream text;
    text << "WAV1";
    for (int i = 0; i < 200000; ++i)
        text << " (" << i << ", " << (i % 200) << ")";
    text << "\n";
    dir.getChildFile ("long.txt").replaceWithData (text.getData(), text.getDataSize());

    ASSERT_EQ (runCli ("patch build " + path ("long.txt") + " -o " + path ("long.eqs")).status, 0);
    const auto dump = runCli ("patch dump " + path ("long.eqs"));
    ASSERT_EQ (dump.status, 0) << dump.err;
    // The dump must match the source byte for byte, even for a single line of several megabytes.
    EXPECT_EQ (dump.out, dir.getChildFile ("long.txt").loadFileAsString());
}
