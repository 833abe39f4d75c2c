// fondline-cli patch render, end to end.

#include "CliRunner.h"
#include "OutputFolder.h"

#include <gtest/gtest.h>

using namespace fondline;

namespace
{
using PatchRender = OutputFolder;
} // namespace

// With the defaults, the render is 3 s at 44100 Hz, which is 132300 samples. The key is held for
// the first second.
TEST_F (PatchRender, HeavyBassGuitarSoundsWhileTheKeyIsHeldAndFadesAfter)
{
    const auto result = runCli ("patch render 'Heavy Bass Guitar' -o " + path ("bass.wav"));
    ASSERT_EQ (result.status, 0) << result.err;
    EXPECT_TRUE (result.out.startsWith ("wrote " + dir.getChildFile ("bass.wav").getFullPathName() + ": 3.000 s"))
        << result.out;
    EXPECT_TRUE (result.out.contains ("real-time factor ")) << result.out;
    EXPECT_TRUE (result.out.trimEnd().endsWith (" dBFS")) << result.out;
    // The summary is a single line: path, length, real-time factor and peak level.
    EXPECT_EQ (result.out.trimEnd().indexOf ("\n"), -1);

    const auto reader = open ("bass.wav");
    ASSERT_NE (reader, nullptr);
    expectStereoFloat (*reader, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, 3 * 44100);

    // The first second must be audible but not clip. The last half second, after release, must be
    // below half that level.
    const float held = peakBetween (*reader, 0.0, 1.0);
    EXPECT_GT (held, 0.05f);
    EXPECT_LE (held, 1.0f);
    EXPECT_LT (peakBetween (*reader, 2.5, 3.0), held * 0.5f) << "released at 1 s";

    // A second run of the same command must give an identical file, so rendering is deterministic.
    ASSERT_EQ (runCli ("patch render 'Heavy Bass Guitar' -o " + path ("again.wav")).status, 0);
    EXPECT_TRUE (dir.getChildFile ("again.wav").hasIdenticalContentTo (dir.getChildFile ("bass.wav")))
        << "the same command writes the same file";
}

TEST_F (PatchRender, OptionsSetLengthRateAndPatchSource)
{
    struct Case
    {
        juce::String patch;
        juce::String options;
        double rate;
        juce::int64 length;
    };
    // Each expected length is seconds × rate: 0.5 × 96000 = 48000, 0.2 × 192000 = 38400, and 0.1 ×
    // 44100 = 4410 at the default rate. The third case also checks the "--seconds=0.1" form.
    const Case cases[] = {
        { "factory:65", "--seconds 0.5 --rate 96000 --note 52 --octave 2 --lowest C0 --velocity 64 --hold 0.25",
          96000.0, 48000 },
        { dataFile ("patches/every-chunk.txt"), "--seconds 0.2 --rate 192000", 192000.0, 38400 },
        { "Violin", "--seconds=0.1 --note 69", 44100.0, 4410 },
    };

    for (const auto& c : cases)
    {
        const auto result = runCli ("patch render " + c.patch + " -o " + path ("p.wav") + " " + c.options);
        ASSERT_EQ (result.status, 0) << c.patch << result.err;
        const auto reader = open ("p.wav");
        ASSERT_NE (reader, nullptr) << c.patch;
        EXPECT_EQ (reader->sampleRate, c.rate) << c.patch;
        EXPECT_EQ (reader->lengthInSamples, c.length) << c.patch;
        // Each patch must make some sound over its whole length.
        EXPECT_GT (peakBetween (*reader, 0.0, static_cast<double> (c.length) / c.rate), 0.0f) << c.patch;
    }
}

TEST_F (PatchRender, FailuresAreOneLineAndLeaveNoFile)
{
    dir.getChildFile ("keep.txt").replaceWithText ("x");
    struct Case
    {
        juce::String args;
        int status;
        const char* errorStart;
    };
    // Status 1 marks a lookup or write failure; status 2 marks an option out of range or a missing
    // argument.
    const Case cases[] = {
        { "'No Such Patch' -o " + path ("out.wav"), 1, "fondline-cli patch render: No Such Patch: " },
        { "factory:86 -o " + path ("out.wav"), 1, "fondline-cli patch render: factory:86: no such patch" },
        { "factory:0 -o " + path ("no/such/folder/out.wav"), 1, "fondline-cli patch render: " },
        { "factory:0 -o " + path ("out.wav") + " --octave 6", 2, "fondline-cli patch render: --octave must be" },
        { "factory:0 -o " + path ("out.wav") + " --lowest E2", 2, "fondline-cli patch render: --lowest must be" },
        { "factory:0 -o " + path ("out.wav") + " --note 128", 2, "fondline-cli patch render: --note must be" },
        { "factory:0 -o " + path ("out.wav") + " --seconds 0", 2, "fondline-cli patch render: --seconds must be" },
        { "factory:0 -o " + path ("out.wav") + " --bogus", 2, "fondline-cli patch render: unknown option --bogus" },
        { "factory:0", 2, "fondline-cli patch render: missing -o OUT.wav" },
        { "-o " + path ("out.wav"), 2, "fondline-cli patch render: missing PATCH" },
    };

    for (const auto& c : cases)
    {
        const auto result = runCli ("patch render " + c.args);
        EXPECT_EQ (result.status, c.status) << c.args;
        EXPECT_TRUE (result.err.startsWith (c.errorStart)) << c.args << ": " << result.err;
        EXPECT_EQ (result.err.trimEnd().indexOf ("\n"), -1) << c.args;
        // A failure prints nothing to stdout; the only output is the one error line.
        EXPECT_TRUE (result.out.isEmpty()) << c.args;
    }
    // No case may leave out.wav, a partial file, or a temporary file.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 1) << "keep.txt only, no partial or temporary file";
}

TEST_F (PatchRender, HelpListsEveryOptionWithItsDefault)
{
    const auto help = runCli ("patch render --help");
    EXPECT_EQ (help.status, 0);
    // The listed defaults are note 40, velocity 100, 3 seconds, lowest E0 and rate 44100.
    for (const char* option :
         { "-o OUT.wav", "--note N", "(default 40)", "--velocity V", "(default 100)", "--hold S", "--seconds S",
           "(default 3)", "--octave N", "--lowest NAME", "(default E0)", "--rate HZ", "(default 44100)" })
        EXPECT_TRUE (help.out.contains (option)) << option;

    // The usage line for patch render must also appear in the patch help and the top-level help.
    EXPECT_TRUE (runCli ("patch --help").out.contains ("patch render PATCH -o OUT.wav"));
    EXPECT_TRUE (runCli ("--help").out.contains ("patch render PATCH -o OUT.wav"));
}
