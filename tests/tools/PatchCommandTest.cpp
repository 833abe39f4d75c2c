// fondline-cli patch list / dump / build, end to end.

#include "CliRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace fondline;

namespace
{
/** A scratch folder that is also the home folder of the runs, so that user
    patches are read from (and written to) it alone. */
struct PatchCommand : ::testing::Test
{
    // previousHome is read when the fixture is built, before SetUp changes HOME, so TearDown can
    // restore the caller's value.
    juce::File dir = juce::File::createTempFile ("patchcli");
    juce::String previousHome = std::getenv ("HOME");

    void SetUp() override
    {
        dir.createDirectory();
        // With HOME pointed at the scratch folder, the runs read and write user patches under it
        // alone. The last argument 1 overwrites any existing value.
        setenv ("HOME", dir.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        // HOME is restored before the folder is removed, so no later test sees a home that no
        // longer exists.
        setenv ("HOME", previousHome.toRawUTF8(), 1);
        dir.deleteRecursively();
    }

    juce::String path (const juce::String& name) const { return dir.getChildFile (name).getFullPathName().quoted(); }
    juce::File userPatch (int index) const
    {
        // For example, index 0 gives .config/Equasyn/user0.eqs under the scratch home.
        return dir.getChildFile (".config/Equasyn/user" + juce::String (index) + ".eqs");
    }
};
} // namespace

TEST_F (PatchCommand, ListShowsFactoryPatchesThenUserPatches)
{
    dir.getChildFile ("mine.txt").replaceWithText ("PGNM \"Mine\"\nCATG 4\nWVFM \"sin(VCO1)\"\n");
    ASSERT_EQ (runCli ("patch build " + path ("mine.txt") + " -o " + path ("mine.eqs")).status, 0);
    // copyFileTo needs the parent folder to exist, so the .config/Equasyn folders are made first.
    userPatch (0).getParentDirectory().createDirectory();
    ASSERT_TRUE (dir.getChildFile ("mine.eqs").copyFileTo (userPatch (0)));

    const auto result = runCli ("patch list");
    EXPECT_EQ (result.status, 0) << result.err;
    juce::StringArray lines;
    lines.addLines (result.out.trimEnd());
    // The list has 87 lines: factory patches 0 to 85, then the one user patch. Each line gives the
    // source, index, category and name, separated by tabs. The user line shows CATG 4 as its
    // category.
    ASSERT_EQ (lines.size(), 87);
    EXPECT_EQ (lines[0], "factory\t0\t0\tGrowl Bass FM");
    EXPECT_EQ (lines[65], "factory\t65\t0\tHeavy Bass Guitar");
    EXPECT_EQ (lines[85], "factory\t85\t1\tChinese Lead");
    EXPECT_EQ (lines[86], "user\t0\t4\tMine");
}

TEST_F (PatchCommand, DumpThenBuildGivesBackTheSameBytes)
{
    // A patch can be named by its quoted name, by factory:index, or by a bare name.
    for (const char* patch : { "'Heavy Bass Guitar'", "factory:0", "factory:54", "Violin" })
    {
        const auto dump = runCli (juce::String ("patch dump ") + patch);
        ASSERT_EQ (dump.status, 0) << patch << dump.err;
        // The text is written without a Unicode header and with "\n" line endings, so it keeps
        // exactly the bytes dump printed and compares equal below.
        dir.getChildFile ("p.txt").replaceWithText (dump.out, false, false, "\n");
        const auto build = runCli ("patch build " + path ("p.txt") + " -o " + path ("p.eqs"));
        ASSERT_EQ (build.status, 0) << patch << build.err;
        EXPECT_TRUE (build.out.startsWith ("wrote ")) << build.out;

        // The binary dumps to the same text, by path, and reads the same as the factory copy.
        const auto again = runCli ("patch dump " + path ("p.eqs"));
        // Dumping the built binary must reproduce the text, which shows that build and dump are
        // exact inverses for these patches.
        EXPECT_EQ (again.out, dir.getChildFile ("p.txt").loadFileAsString()) << patch;
        const auto fromText = runCli ("patch dump " + path ("p.txt"));
        EXPECT_EQ (fromText.out, again.out) << patch;
    }
}

TEST_F (PatchCommand, FailuresAreOneLineAndLeaveNoFile)
{
    dir.getChildFile ("bad.txt").replaceWithText ("PGNM \"x\"\nCATG zero\n");
    // A ten-byte binary that dump must refuse.
    dir.getChildFile ("cut.eqs").replaceWithData ("PGNM\x10\0\0\0ab", 10);

    struct Case
    {
        juce::String args;
        int status;
        const char* errorStart;
    };
    // Status 1 marks a failure while working, such as a bad source, a missing file or an unknown
    // patch. Status 2 marks a usage error.
    const Case cases[] = {
        { "patch build " + path ("bad.txt") + " -o " + path ("out.eqs"), 1, "fondline-cli patch: " },
        { "patch build " + path ("missing.txt") + " -o " + path ("out.eqs"), 1, "fondline-cli patch: " },
        { "patch build " + path ("bad.txt") + " -o " + path ("no/such/folder/out.eqs"), 1, "fondline-cli patch: " },
        { "patch dump 'No Such Patch'", 1, "fondline-cli patch: No Such Patch: " },
        { "patch dump factory:86", 1, "fondline-cli patch: factory:86: no such patch" },
        { "patch dump factory:x", 1, "fondline-cli patch: factory:x: " },
        { "patch dump " + path ("cut.eqs"), 1, "fondline-cli patch: " },
        { "patch build " + path ("bad.txt"), 2, "fondline-cli patch: missing -o OUT.eqs" },
        { "patch frob", 2, "fondline-cli patch: unknown action frob" },
        { "patch dump", 2, "fondline-cli patch: missing PATCH" },
        { "patch list extra", 2, "fondline-cli patch: too many arguments" },
        { "patch list --bogus", 2, "fondline-cli patch: unknown option --bogus" },
    };
    for (const auto& c : cases)
    {
        const auto result = runCli (c.args);
        EXPECT_EQ (result.status, c.status) << c.args;
        EXPECT_TRUE (result.err.startsWith (c.errorStart)) << c.args << ": " << result.err;
        EXPECT_EQ (result.err.trimEnd().indexOf ("\n"), -1) << c.args;
    }
    EXPECT_FALSE (dir.getChildFile ("out.eqs").exists());
    // Only the two inputs remain: no failed case, including the one with a missing folder, left
    // out.eqs or any other file.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 2); // bad.txt and cut.eqs only
}

TEST_F (PatchCommand, AnEmptyTextIsAnEmptyPatch)
{
    // A text holding only a comment is valid, and it builds a file of zero bytes.
    dir.getChildFile ("empty.txt").replaceWithText ("# nothing\n");
    EXPECT_EQ (runCli ("patch build " + path ("empty.txt") + " -o " + path ("empty.eqs")).status, 0);
    EXPECT_TRUE (dir.getChildFile ("empty.eqs").existsAsFile());
    EXPECT_EQ (dir.getChildFile ("empty.eqs").getSize(), 0);
}

TEST_F (PatchCommand, BuildErrorsNameTheLine)
{
    dir.getChildFile ("bad.txt").replaceWithText ("PGNM \"x\"\nCATG zero\n");
    const auto result = runCli ("patch build " + path ("bad.txt") + " -o " + path ("out.eqs"));
    EXPECT_TRUE (result.err.contains ("line 2: CATG takes a 32-bit integer")) << result.err;
}
