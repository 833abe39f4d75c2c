// fondline-cli snapshot: the editors rendered to PNG files without a window.
#include "GuiTestSupport.h"

#include "tests/tools/CliRunner.h"

using namespace fondline;

namespace
{
// Each test gets its own temporary folder: a fresh temp-file name is made a directory in the
// constructor and removed with its contents in the destructor.
struct SnapshotCommand : ::testing::Test
{
    // The full path is quoted so that it stays one argument even when it holds spaces.
    juce::String output (const char* name) const { return folder.getChildFile (name).getFullPathName().quoted(); }

    juce::File folder = juce::File::createTempFile ("snapshots");
    SnapshotCommand() { folder.createDirectory(); }
    ~SnapshotCommand() override { folder.deleteRecursively(); }
};
} // namespace

TEST_F (SnapshotCommand, WritesBothEditorsWithTheirSettings)
{
    // The app form with every bass-line option set; a success prints a line starting "wrote ".
    const auto app =
        runCli ("snapshot --tone \"Bass Guitar\" --octave 3 --lowest C#1 --do-not-release -o " + output ("app.png"));
    ASSERT_EQ (app.status, 0) << app.err;
    EXPECT_TRUE (app.out.startsWith ("wrote ")) << app.out;
    const auto plugin = runCli ("snapshot --form plugin --octave 2 -o " + output ("plugin.png"));
    ASSERT_EQ (plugin.status, 0) << plugin.err;
    const auto midiOutput = runCli ("snapshot --tone \"MIDI Output\" -o " + output ("midi.png"));
    ASSERT_EQ (midiOutput.status, 0) << midiOutput.err;

    const auto appImage = readPng (folder.getChildFile ("app.png"));
    const auto pluginImage = readPng (folder.getChildFile ("plugin.png"));
    const auto midiImage = readPng (folder.getChildFile ("midi.png"));
    // All three forms render at the same 750 x 155 size, so the same regions can be compared pixel
    // by pixel.
    for (const auto* image : { &appImage, &pluginImage, &midiImage })
    {
        EXPECT_EQ (image->getWidth(), 750);
        EXPECT_EQ (image->getHeight(), 155);
    }

    // The plug-in shows no volume slider: its place shows the background.
    EXPECT_GT (countDifferentPixels (appImage.getClippedImage ({ 688, 8, 40, 112 }),
                                     pluginImage.getClippedImage ({ 688, 8, 40, 112 })),
               100);
    // MIDI output disables the volume: no thumb.
    EXPECT_GT (countDifferentPixels (appImage.getClippedImage ({ 688, 8, 40, 112 }),
                                     midiImage.getClippedImage ({ 688, 8, 40, 112 })),
               50);
}

TEST_F (SnapshotCommand, BadCommandLinesAndUnknownTonesWriteNothing)
{
    struct Case
    {
        const char* arguments;
        int status;
        const char* message;
    };
    // Status 2 marks a bad command line and status 1 marks work that failed, here an unknown tone
    // name. Each message starts with the subcommand's name and names the offending option or
    // value.
    const Case cases[] = {
        { "--form host", 2, "--form must be app or plugin" },
        { "--form plugin --tone Violin", 2, "--tone" },
        { "--octave 6", 2, "--octave" },
        { "--lowest H0", 2, "--lowest" },
        { "--tone \"No Such Tone\"", 1, "No Such Tone" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments);
        const auto result = runCli (juce::String ("snapshot ") + c.arguments + " -o " + output ("out.png"));
        EXPECT_EQ (result.status, c.status);
        EXPECT_TRUE (result.err.startsWith ("fondline-cli snapshot: ")) << result.err;
        EXPECT_TRUE (result.err.contains (c.message)) << result.err;
        // Any failing command must leave no output file behind.
        EXPECT_FALSE (folder.getChildFile ("out.png").exists());
    }

    // Without -o there is nowhere to write, which is a usage error (2). A path in a folder that
    // does not exist fails the work instead (1).
    const auto missingOutput = runCli ("snapshot");
    EXPECT_EQ (missingOutput.status, 2);
    const auto badFolder = runCli ("snapshot -o " + output ("no/such/folder.png"));
    EXPECT_EQ (badFolder.status, 1);
}
