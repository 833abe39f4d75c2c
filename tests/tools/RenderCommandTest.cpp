// fondline-cli render, end to end.

#include "CliRunner.h"
#include "OutputFolder.h"

#include "tools/BlockRunner.h"
#include "tools/MidiPerformance.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

using namespace fondline;

namespace
{
// Render adds to OutputFolder a way to compute the expected length of the demo render.
struct Render : OutputFolder
{
    /** The number of samples a run of the demo file covers with these settings. */
    static juce::int64 demoSamples (double rate, int block, double tail)
    {
        juce::String error;
        const auto performance =
            MidiPerformance::read (juce::File (FONDLINE_SOURCE_DIR).getChildFile ("examples/demo-chords.mid"), error);
        EXPECT_TRUE (performance.has_value()) << error;
        BlockRunner::Settings run;
        run.sampleRate = rate;
        run.blockSize = block;
        run.tailSeconds = tail;
        return performance ? BlockRunner::totalSamples (*performance, run) : -1;
    }

    const juce::String demo = dataFile ("../../examples/demo-chords.mid");
};
} // namespace

TEST_F (Render, DemoChordsBecomeAudibleStereoFloatAudio)
{
    const auto result = runCli ("render " + demo + " -o " + path ("bass.wav"));
    ASSERT_EQ (result.status, 0) << result.err;
    const auto summary = result.out.trimEnd();
    EXPECT_EQ (summary.indexOf ("\n"), -1) << "one line: " << result.out;
    EXPECT_TRUE (summary.startsWith ("wrote " + dir.getChildFile ("bass.wav").getFullPathName() + ": ")) << summary;
    EXPECT_TRUE (summary.contains (" s, real-time factor ")) << summary;
    EXPECT_TRUE (summary.endsWith (" dBFS")) << summary;
    // stderr is not a terminal here, so a progress bar must not be drawn into it.
    EXPECT_TRUE (result.err.isEmpty()) << "no progress bar when stderr is not a terminal: " << result.err;

    const auto reader = open ("bass.wav");
    ASSERT_NE (reader, nullptr);
    expectStereoFloat (*reader, 44100.0);

    // The performance (its last event is the pedal lifted at 12 s), then 3 s of tail.
    const auto total = demoSamples (44100.0, 512, 3.0);
    EXPECT_EQ (reader->lengthInSamples, total);
    // At 44100 Hz, 15 s is 661500 samples. The length may exceed that only by less than two
    // 512-sample blocks.
    EXPECT_GE (total, static_cast<juce::int64> (15.0 * 44100));
    EXPECT_LT (total, static_cast<juce::int64> (15.0 * 44100) + 2 * 512);
    // The summary gives the length in seconds with three decimals. For example, 661504 samples
    // prints as "15.000".
    EXPECT_TRUE (summary.contains (": " + juce::String (static_cast<double> (total) / 44100.0, 3) + " s,")) << summary;

    // Every chord of the demo sounds its bass note; the tail dies away.
    for (double second : { 0.5, 2.5, 4.5, 6.5, 9.0 })
    {
        // Each check covers a quarter second (11025 samples) from a time inside one of the demo's
        // chords.
        const float level = peakOf (*reader, static_cast<juce::int64> (second * 44100), 44100 / 4);
        EXPECT_GT (level, 0.02f) << "at " << second << " s";
        EXPECT_LE (level, 1.0f) << "at " << second << " s";
    }
    // The last half second (22050 samples) must be below 0.01.
    EXPECT_LT (peakOf (*reader, total - 44100 / 2, 44100 / 2), 0.01f) << "the end of the tail is quiet";

    ASSERT_EQ (runCli ("render " + demo + " -o " + path ("again.wav")).status, 0);
    EXPECT_TRUE (dir.getChildFile ("again.wav").hasIdenticalContentTo (dir.getChildFile ("bass.wav")))
        << "the same command writes the same file";
}

TEST_F (Render, RateBlockTailAndToneSetTheFile)
{
    const auto result = runCli ("render " + demo + " -o " + path ("v.wav")
                                + " --tone Violin --rate 48000 --block 64 --tail 0.5 --octave 2 --lowest C0");
    ASSERT_EQ (result.status, 0) << result.err;
    const auto reader = open ("v.wav");
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->lengthInSamples, demoSamples (48000.0, 64, 0.5));
    EXPECT_GT (peakOf (*reader, 0, reader->lengthInSamples), 0.02f);

    ASSERT_EQ (runCli ("render " + demo + " -o " + path ("h.wav") + " --rate 48000 --block 64 --tail 0.5").status, 0);
    // The same settings with the default tone must give different audio, so --tone takes effect.
    EXPECT_FALSE (dir.getChildFile ("v.wav").hasIdenticalContentTo (dir.getChildFile ("h.wav")))
        << "another tone, another sound";
}

TEST_F (Render, BassMidiIsWhatFxWrites)
{
    // fx gets the same settings as render, so the bass MIDI render writes must match fx's file
    // byte for byte. The first entry checks the defaults, the second a set of non-default options.
    for (const juce::String settings : { "", "--octave 2 --lowest C0 --do-not-release --rate 48000 --block 100" })
    {
        const auto rendered =
            runCli ("render " + demo + " -o " + path ("r.wav") + " --bass-midi " + path ("r.mid") + " " + settings);
        ASSERT_EQ (rendered.status, 0) << settings << rendered.err;
        ASSERT_EQ (runCli ("fx " + demo + " " + path ("fx.mid") + " " + settings).status, 0) << settings;

        EXPECT_TRUE (dir.getChildFile ("r.wav").existsAsFile()) << settings;
        EXPECT_TRUE (dir.getChildFile ("r.mid").hasIdenticalContentTo (dir.getChildFile ("fx.mid"))) << settings;

        const auto lines = juce::StringArray::fromLines (rendered.out.trimEnd());
        // Render prints two lines: the bass MIDI line first, then the audio summary.
        ASSERT_EQ (lines.size(), 2) << rendered.out;
        EXPECT_TRUE (lines[0].startsWith ("wrote " + dir.getChildFile ("r.mid").getFullPathName() + ": ")) << lines[0];
        EXPECT_TRUE (lines[0].contains (" bass notes")) << lines[0];
        EXPECT_TRUE (lines[1].contains ("real-time factor")) << "the summary comes last: " << lines[1];
    }
}

TEST_F (Render, VolumeZeroIsSilence)
{
    const auto result = runCli ("render " + demo + " -o " + path ("quiet.wav") + " --volume 0 --tail 0.1");
    ASSERT_EQ (result.status, 0) << result.err;
    // A peak of exactly zero is reported as -inf dBFS.
    EXPECT_TRUE (result.out.trimEnd().endsWith ("peak -inf dBFS")) << result.out;

    const auto reader = open ("quiet.wav");
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, demoSamples (44100.0, 512, 0.1));
    // Volume 0 must give exact zeros, not just very quiet audio.
    EXPECT_EQ (peakOf (*reader, 0, reader->lengthInSamples), 0.0f);

    ASSERT_EQ (runCli ("render " + demo + " -o " + path ("half.wav") + " --volume 0.5 --tail 0.1").status, 0);
    const auto half = open ("half.wav");
    ASSERT_NE (half, nullptr);
    // Half volume must still be audible, which shows that --volume scales the sound and does not
    // mute it.
    EXPECT_GT (peakOf (*half, 0, half->lengthInSamples), 0.01f);
}

TEST_F (Render, PluginPlaysTheBassLine)
{
    // Debian's Nekobi, a monophonic bass synthesizer, as VST-2 and as LV2.
    struct Case
    {
        const char* identifier;
        const char* file;
        const char* package;
    };
    // Each case pairs the identifier passed to --plugin with the file that must exist for it. For
    // the LV2 build, the identifier is a URI, not a path.
    const Case cases[] = {
        { "/usr/lib/vst/Nekobi-vst.so", "/usr/lib/vst/Nekobi-vst.so", "dpf-plugins-vst" },
        { "http://distrho.sf.net/plugins/Nekobi", "/usr/lib/lv2/Nekobi.lv2", "dpf-plugins-lv2" },
    };

    int played = 0;
    for (const auto& c : cases)
    {
        // A plug-in that is not installed is passed over; played counts the ones that were tried.
        if (! juce::File (c.file).exists())
            continue;
        ++played;

        const auto result = runCli ("render " + demo + " -o " + path ("p.wav") + " --tail 0.5 --plugin "
                                    + juce::String (c.identifier).quoted() + " --bass-midi " + path ("p.mid"));
        ASSERT_EQ (result.status, 0) << c.identifier << ": " << result.err;
        // Loading and running the plug-in must not print anything to stderr.
        EXPECT_TRUE (result.err.isEmpty()) << c.identifier << ": " << result.err;
        const auto reader = open ("p.wav");
        ASSERT_NE (reader, nullptr) << c.identifier;
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->lengthInSamples, demoSamples (44100.0, 512, 0.5)) << c.identifier;
        EXPECT_GT (peakOf (*reader, 0, 4 * 44100), 0.01f) << c.identifier << " plays the bass line";

        ASSERT_EQ (runCli ("render " + demo + " -o " + path ("q.wav") + " --tail 0.5 --volume 0 --plugin "
                           + juce::String (c.identifier).quoted())
                       .status,
                   0);
        const auto quiet = open ("q.wav");
        ASSERT_NE (quiet, nullptr);
        // --volume applies to a plug-in's output too, so volume 0 gives exact silence.
        EXPECT_EQ (peakOf (*quiet, 0, quiet->lengthInSamples), 0.0f) << c.identifier << " at volume 0";
    }

    // When no plug-in was found, the test is reported as skipped rather than passed.
    if (played == 0)
        GTEST_SKIP() << "Nekobi is not installed (Debian packages dpf-plugins-vst, dpf-plugins-lv2)";
}

TEST_F (Render, FailuresGiveOneLineTheirStatusAndNoOutputFile)
{
    // Something that exists but is no plug-in.
    const auto notAPlugin = dir.getChildFile ("not-a-plugin.so");
    // The file exists and has a .so name, but it is text, so loading it must fail.
    notAPlugin.replaceWithText ("not a shared library");

    struct Case
    {
        const char* what;
        juce::String arguments;
        int status;
        const char* mentions;
    };
    const auto outputs = " -o " + path ("out.wav") + " --bass-midi " + path ("out.mid");
    // Status 1 marks inputs, tones, plug-ins or outputs that fail. Status 2 marks bad options or
    // arguments; giving both --tone and --plugin is one of these.
    const std::vector<Case> cases {
        { "missing input", path ("absent.mid") + outputs, 1, "absent.mid" },
        { "not MIDI", dataFile ("midi/not-midi.mid") + outputs, 1, "not-midi.mid" },
        { "truncated track", dataFile ("midi/truncated.mid") + outputs, 1, "truncated.mid" },
        { "type 2", dataFile ("midi/type2.mid") + outputs, 1, "type 2" },
        { "unknown tone", demo + outputs + " --tone 'No Such Tone'", 1, "No Such Tone" },
        { "unloadable plug-in", demo + outputs + " --plugin " + notAPlugin.getFullPathName().quoted(), 1,
          "not-a-plugin.so" },
        { "missing plug-in", demo + outputs + " --plugin " + path ("absent.so"), 1, "absent.so" },
        { "unwritable output", demo + " -o " + path ("missing-folder/out.wav") + " --bass-midi " + path ("out.mid"), 1,
          "out.wav" },
        { "unwritable bass MIDI", demo + " -o " + path ("out.wav") + " --bass-midi " + path ("missing-folder/out.mid"),
          1, "out.mid" },
        { "volume out of range", demo + outputs + " --volume 1.5", 2, "--volume" },
        { "tail out of range", demo + outputs + " --tail -1", 2, "--tail" },
        { "octave out of range", demo + outputs + " --octave 0", 2, "--octave" },
        { "unknown lowest note", demo + outputs + " --lowest G1", 2, "--lowest" },
        { "block out of range", demo + outputs + " --block 0", 2, "--block" },
        { "tone and plug-in", demo + outputs + " --tone Violin --plugin x.so", 2, "--plugin" },
        { "unknown option", demo + outputs + " --loud", 2, "--loud" },
        { "missing output", demo, 2, "-o OUT.wav" },
        { "missing input argument", "-o " + path ("out.wav"), 2, "IN.mid" },
    };

    for (const auto& c : cases)
    {
        const auto result = runCli ("render " + c.arguments);
        EXPECT_EQ (result.status, c.status) << c.what;
        EXPECT_EQ (juce::StringArray::fromLines (result.err.trimEnd()).size(), 1) << c.what << ": " << result.err;
        EXPECT_TRUE (result.err.startsWith ("fondline-cli render: ")) << c.what << ": " << result.err;
        EXPECT_TRUE (result.err.contains (c.mentions)) << c.what << ": " << result.err;
        EXPECT_TRUE (result.out.isEmpty()) << c.what << ": " << result.out;
        // The count includes folders, so missing-folder must not have been created, and no other
        // file may remain.
        EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1)
            << c.what << ": only not-a-plugin.so, no output, partial or temporary file";
    }
}

TEST_F (Render, AUserPatchMustLoadWhole)
{
    // The runs' home holds two user patches: a whole one and the same with a
    // chunk that runs past the end of the file.
    const auto home = dir.getChildFile ("home");
    const auto patches = home.getChildFile (".config/Equasyn");
    // createDirectory makes home and .config as well.
    ASSERT_TRUE (patches.createDirectory());
    for (const auto& [index, name] : { std::pair<int, const char*> { 0, "Mine" }, { 1, "Broken" } })
    {
        const auto text = dir.getChildFile (juce::String (name) + ".txt");
        text.replaceWithText ("PGNM \"" + juce::String (name) + "\"\nCATG 0\nWVFM \"sin(VCO1)\"\n");
        const auto built = patches.getChildFile ("user" + juce::String (index) + ".eqs");
        ASSERT_EQ (runCli ("patch build " + text.getFullPathName().quoted() + " -o " + built.getFullPathName().quoted())
                       .status,
                   0);
        // The texts are deleted, so only the scratch folder's home and the renders remain.
        text.deleteFile();
    }
    // The stream is opened on the existing user1.eqs, so the eight bytes are added at its end. The
    // stream is a temporary, so it is flushed and closed at the end of this statement.
    juce::FileOutputStream (patches.getChildFile ("user1.eqs")).write ("WVFM\xff\xff\x00\x00", 8);

    const juce::String previousHome = std::getenv ("HOME");
    // HOME is changed only around the two runs and set back at once, before any assertion can end
    // the test.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    const auto whole = runCli ("render " + demo + " -o " + path ("mine.wav") + " --tone Mine");
    const auto broken = runCli ("render " + demo + " -o " + path ("broken.wav") + " --tone Broken");
    setenv ("HOME", previousHome.toRawUTF8(), 1);

    EXPECT_EQ (whole.status, 0) << whole.err;
    EXPECT_TRUE (dir.getChildFile ("mine.wav").existsAsFile());
    EXPECT_EQ (broken.status, 1);
    // The error names the tone in quotes, so the user can see which patch failed.
    EXPECT_TRUE (broken.err.startsWith ("fondline-cli render: --tone \"Broken\"")) << broken.err;
    EXPECT_TRUE (broken.err.contains ("runs past the end")) << broken.err;
    EXPECT_FALSE (dir.getChildFile ("broken.wav").exists());
}

TEST_F (Render, HelpListsEveryOptionWithItsDefault)
{
    const auto help = runCli ("render --help");
    EXPECT_EQ (help.status, 0);
    for (const char* text :
         { "-o OUT.wav", "--tone NAME", "(default \"Heavy Bass Guitar\"", "--plugin ID", "--octave N", "(default 1)",
           "--lowest NAME", "(default E0)", "--do-not-release", "--volume G", "--rate HZ", "(default 44100)",
           "--block N", "(default 512)", "--tail S", "(default 3)", "--bass-midi OUT.mid" })
        EXPECT_TRUE (help.out.contains (text)) << text;

    EXPECT_TRUE (runCli ("--help").out.contains ("render IN.mid -o OUT.wav"));
}

TEST_F (Render, APluginMustBeAWholeLibrary)
{
    // The first 3 kB of a real shared library: the system's loader would map
    // it and die past its end.
    Dl_info library {};
    // dladdr gives the path of the shared library that holds printf, so a real library is found
    // without naming one.
    ASSERT_NE (dladdr (reinterpret_cast<void*> (&std::printf), &library), 0);
    juce::MemoryBlock head;
    ASSERT_TRUE (juce::File (library.dli_fname).loadFileAsData (head));
    // Only the first 3072 bytes are written to cut.so.
    dir.getChildFile ("cut.so").replaceWithData (head.getData(), 3072);
    dir.getChildFile ("folder.so").createDirectory();
    dir.getChildFile ("folder").createDirectory();

    struct Case
    {
        const char* plugin;
        const char* mentions;
    };
    // A folder must be refused whether or not its name ends in .so.
    const Case cases[] = {
        { "cut.so", "truncated" },
        { "folder.so", "is a folder" },
        { "folder", "is a folder" },
    };
    for (const auto& c : cases)
    {
        const auto result =
            runCli ("render " + demo + " -o " + path ("out.wav") + " --tail 0.1 --plugin " + path (c.plugin));
        EXPECT_EQ (result.status, 1) << c.plugin << ": " << result.err;
        EXPECT_TRUE (result.err.contains (c.mentions)) << c.plugin << ": " << result.err;
        EXPECT_EQ (result.err.trimEnd().indexOf ("\n"), -1) << c.plugin << ": " << result.err;
        EXPECT_FALSE (dir.getChildFile ("out.wav").exists()) << c.plugin;
    }
}

TEST_F (Render, SampleRatesAreWholeNumbers)
{
    // A rate with a fraction must be refused as a bad command line by fx and patch render as well
    // as render.
    const juce::String commands[] = { "render " + demo + " -o " + path ("out.wav"),
                                      "fx " + demo + " " + path ("out.mid"),
                                      "patch render factory:65 -o " + path ("out.wav") };
    for (const auto& command : commands)
    {
        const auto result = runCli (command + " --rate 44100.5");
        EXPECT_EQ (result.status, 2) << command;
        EXPECT_TRUE (result.err.contains ("--rate")) << command << ": " << result.err;
    }
}

TEST_F (Render, AnInterruptedRunLeavesNothingBehind)
{
    for (const int signal : { SIGINT, SIGTERM })
    {
        // An hour of tail: the run is still writing when the signal comes.
        const auto wav = dir.getChildFile ("long.wav").getFullPathName().toStdString();
        const auto mid = dir.getChildFile ("long.mid").getFullPathName().toStdString();
        const auto input = juce::File (FONDLINE_SOURCE_DIR).getChildFile ("examples/demo-chords.mid");
        const auto inputPath = input.getFullPathName().toStdString();
        // argv points into these strings' buffers, so words must outlive the spawn. The closing
        // null pointer ends the list.
        std::vector<std::string> words { FONDLINE_CLI,  "render", inputPath, "-o",  wav,
                                         "--bass-midi", mid,      "--tail",  "3600" };
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back (word.data());
        argv.push_back (nullptr);

        pid_t pid = 0;
        // The child inherits this process's environment through environ.
        ASSERT_EQ (posix_spawn (&pid, FONDLINE_CLI, nullptr, nullptr, argv.data(), environ), 0);

        // Both temporary files exist once the audio is being written.
        for (int wait = 0; wait < 6000 && dir.getNumberOfChildFiles (juce::File::findFiles) < 2; ++wait)
            juce::Thread::sleep (10);
        juce::Thread::sleep (100);
        EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 2) << "the run writes its temporary files";

        kill (pid, signal);
        int status = 0;
        ASSERT_EQ (waitpid (pid, &status, 0), pid);
        // The exit status must show that the child died of this very signal, not that it exited
        // normally.
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signal) << signal;
        // Nothing may be left in the folder after the signal: no temporary files, no outputs.
        EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "after signal " << signal;
    }
}
