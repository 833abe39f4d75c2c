// Output paths of every command that writes a file: never an input, never
// another output, never a folder; a refused run touches nothing.

#include "CliRunner.h"

#include <gtest/gtest.h>

using namespace fondline;

namespace
{
// The fixture fills a scratch folder with inputs: a MIDI file, a patch text, an empty folder, a
// folder holding a file, and a stale file named like an output.
struct OutputPaths : ::testing::Test
{
    juce::File dir = juce::File::createTempFile ("outpaths");

    void SetUp() override
    {
        dir.createDirectory();
        juce::File (FONDLINE_TEST_DATA_DIR).getChildFile ("midi/one-key-60.mid").copyFileTo (file ("in.mid"));
        file ("source.txt").replaceWithText ("PGNM \"Mine\"\nCATG 0\n");
        file ("empty-folder").createDirectory();
        file ("full-folder").createDirectory();
        file ("full-folder").getChildFile ("kept.txt").replaceWithText ("kept");
        // old.wav holds text, not audio, so a run that replaces it can be told apart from one that
        // leaves it.
        file ("old.wav").replaceWithText ("an older file");
    }
    void TearDown() override { dir.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return dir.getChildFile (name); }
    juce::String path (const juce::String& name) const { return file (name).getFullPathName().quoted(); }

    /** Every file and folder in the scratch folder with its contents, to see that nothing changed. */
    juce::StringArray snapshot() const
    {
        juce::StringArray entries;
        // The folder is walked recursively. Each entry becomes its relative path plus "/" for a
        // folder, or "=" and the full contents for a file. Two snapshots are therefore equal only
        // if no entry was added, removed or changed.
        for (const auto& entry : juce::RangedDirectoryIterator (dir, true, "*", juce::File::findFilesAndDirectories))
            entries.add (entry.getFile().getRelativePathFrom (dir) + (entry.isDirectory() ? "/" : "=")
                         + (entry.isDirectory() ? juce::String() : entry.getFile().loadFileAsString()));
        // The entries are sorted so that the order of iteration cannot make equal folders compare
        // unequal.
        entries.sort (false);
        return entries;
    }
};
} // namespace

TEST_F (OutputPaths, AnOutputThatIsAnInputOrAnotherOutputIsABadCommandLine)
{
    // The link and the "/./" case name in.mid through another path. The commands must see that
    // they are the same file, not just compare the argument text.
    ASSERT_TRUE (file ("in.mid").createSymbolicLink (file ("link.mid"), false));
    const juce::String in = path ("in.mid");
    const juce::String cases[] = {
        "fx " + in + " " + in,
        "fx " + in + " " + path ("link.mid"),
        "fx " + in + " " + dir.getFullPathName().quoted() + "/./in.mid",
        "render " + in + " -o " + in,
        "render " + in + " -o " + path ("a.wav") + " --bass-midi " + in,
        "render " + in + " -o " + path ("a.wav") + " --bass-midi " + path ("a.wav"),
        "patch build " + path ("source.txt") + " -o " + path ("source.txt"),
        "route " + in + " " + in + " " + path ("other.mid"),
        "route " + in + " " + path ("bass.mid") + " " + path ("link.mid"),
    };

    const auto before = snapshot();
    for (const auto& arguments : cases)
    {
        const auto result = runCli (arguments);
        // Status 2 marks a bad command line, which is found before any file is touched.
        EXPECT_EQ (result.status, 2) << arguments;
        EXPECT_EQ (result.err.trimEnd().indexOf ("\n"), -1) << arguments << ": " << result.err;
        // The snapshot must be the same after each run: no output, no temporary file, no change to
        // the inputs.
        EXPECT_EQ (snapshot(), before) << arguments;
    }
}

TEST_F (OutputPaths, AFolderIsNoOutputFile)
{
    const juce::String in = path ("in.mid");
    const juce::String cases[] = {
        "fx " + in + " " + path ("empty-folder"),
        "fx " + in + " " + dir.getChildFile ("new-folder").getFullPathName().quoted() + "/",
        "render " + in + " -o " + path ("empty-folder"),
        "render " + in + " -o " + path ("a.wav") + " --bass-midi " + path ("empty-folder"),
        "patch build " + path ("source.txt") + " -o " + path ("empty-folder"),
        "patch render factory:65 --seconds 0.1 -o " + path ("empty-folder"),
        "patch render factory:65 --seconds 0.1 -o " + path ("new-folder") + "/",
        "route " + in + " " + path ("bass.mid") + " " + path ("empty-folder"),
        "route " + in + " " + path ("full-folder") + " " + path ("other.mid"),
        "snapshot -o " + path ("empty-folder"),
        "snapshot -o " + path ("full-folder"),
        "snapshot -o " + path ("new-folder") + "/",
    };

    const auto before = snapshot();
    for (const auto& arguments : cases)
    {
        const auto result = runCli (arguments);
        // Unlike the cases above, a folder as output ends with status 1, with an error that says
        // so.
        EXPECT_EQ (result.status, 1) << arguments;
        EXPECT_TRUE (result.err.contains ("is a folder, not a file")) << arguments << ": " << result.err;
        EXPECT_EQ (result.err.trimEnd().indexOf ("\n"), -1) << arguments << ": " << result.err;
        EXPECT_EQ (snapshot(), before) << arguments;
    }
}

TEST_F (OutputPaths, AnExistingFileIsReplacedWhole)
{
    // old.wav is a plain file, not a folder, so render may replace it.
    const auto result = runCli ("render " + path ("in.mid") + " -o " + path ("old.wav") + " --tail 0.1");
    ASSERT_EQ (result.status, 0) << result.err;
    EXPECT_TRUE (file ("old.wav").loadFileAsString().startsWith ("RIFF"));
    // The three plain files at the top are in.mid, source.txt and old.wav; kept.txt is inside a
    // folder and not counted. Any temporary file left beside old.wav would raise the count.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 3) << "no temporary file left";
}
