// Debian's LV2 tools (lilv-utils) find the bundle as any LV2 host would:
// lv2ls lists it, lv2info shows its name, class, version and ports.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** Runs an LV2 tool with the bundle's folder and the system's LV2 folder
    (which holds the LV2 vocabulary) as its search path. */
juce::String runLv2Tool (const juce::String& tool, const juce::String& argument = {})
{
    // Each run overwrites LV2_PATH for this process with two colon-separated folders, the one
    // holding the built bundle and the system's LV2 folder, so the tool finds this bundle and the
    // vocabulary it refers to, and nothing outside those two folders.
    const auto bundleFolder = juce::File (FONDLINE_MIDI_FX_LV2).getParentDirectory().getFullPathName();
    ::setenv ("LV2_PATH", (bundleFolder + ":/usr/lib/lv2").toRawUTF8(), 1);

    juce::StringArray command { tool };
    // An empty argument is left out of the command, so lv2ls runs with no flag at all.
    if (argument.isNotEmpty())
        command.add (argument);

    juce::ChildProcess process;
    // A tool that cannot be started yields an empty string, which fails the callers' checks rather
    // than crashing.
    if (! process.start (command))
        return {};
    const auto output = process.readAllProcessOutput();
    // The output is read first, and then the process gets up to ten seconds to finish.
    process.waitForProcessToFinish (10000);
    return output;
}

bool toolsInstalled()
{
    // Only these fixed paths are checked, so tools installed elsewhere make the tests skip.
    return juce::File ("/usr/bin/lv2ls").existsAsFile() && juce::File ("/usr/bin/lv2info").existsAsFile();
}
} // namespace

TEST (Lv2Tools, Lv2lsListsThePlugin)
{
    if (! toolsInstalled())
        GTEST_SKIP() << "lv2ls and lv2info are not installed (Debian package lilv-utils)";

    // Without a flag lv2ls prints one URI per line, and with "-n" one name per line, so each check
    // needs a whole line to match.
    EXPECT_TRUE (juce::StringArray::fromLines (runLv2Tool ("lv2ls")).contains ("urn:fondline:midi-fx"));
    EXPECT_TRUE (juce::StringArray::fromLines (runLv2Tool ("lv2ls", "-n")).contains ("Fondline MIDI FX"));
}

/** What a host reads of the plug-in: a MIDI plug-in without audio ports or
    latency, the three settings as control ports whose choices carry their
    names ("do not release" a toggle), and the named presets. */
TEST (Lv2Tools, Lv2infoShowsTheSettingsWithTheirChoicesAndThePresets)
{
    if (! toolsInstalled())
        GTEST_SKIP() << "lv2ls and lv2info are not installed (Debian package lilv-utils)";
    if (! juce::File ("/usr/lib/lv2/core.lv2/lv2core.ttl").existsAsFile())
        GTEST_SKIP() << "the LV2 vocabulary is not installed (Debian package lv2-dev)";

    const auto info = runLv2Tool ("lv2info", "urn:fondline:midi-fx");
    const auto lines = juce::StringArray::fromLines (info);
    // The first line whose trimmed text starts with the name and a colon gives the text after that
    // colon, trimmed, so "  Name:   Fondline MIDI FX" gives "Fondline MIDI FX". An empty string
    // means there is no such field.
    auto field = [&lines] (const juce::String& name)
    {
        for (const auto& line : lines)
            if (line.trim().startsWith (name + ":"))
                return line.fromFirstOccurrenceOf (":", false, false).trim();
        return juce::String();
    };

    EXPECT_EQ (field ("Name"), "Fondline MIDI FX");
    EXPECT_EQ (field ("Class"), "MIDI Plugin");
    EXPECT_EQ (field ("Author"), "Fondline developers");
    EXPECT_EQ (field ("Has latency"), "no");
    EXPECT_TRUE (field ("Binary").endsWith ("/FondlineMidiFx.lv2/libFondlineMidiFx.so")) << field ("Binary");
    // This searches the whole output, so a single audio port of either direction anywhere fails
    // the test.
    EXPECT_FALSE (info.contains ("AudioPort")) << info;

    // Each port's block of lines, from "Port N:" to the next.
    juce::StringArray ports;
    for (const auto& line : lines)
    {
        // A "Port N:" header opens a new, empty block and is not itself stored. Lines before the
        // first header are dropped because no block exists yet.
        if (line.trim().startsWith ("Port "))
            ports.add ({});
        else if (! ports.isEmpty())
            ports.getReference (ports.size() - 1) << line.trim() << "\n";
    }
    // The symbol must be followed by a newline, so "in" cannot match a longer symbol that starts
    // with it. The padding after the colon must equal lv2info's column spacing exactly.
    auto port = [&ports] (const juce::String& symbol)
    {
        for (const auto& text : ports)
            if (text.contains ("Symbol:      " + symbol + "\n"))
                return text;
        return juce::String();
    };

    for (const auto* symbol : { "in", "out" })
        EXPECT_TRUE (port (symbol).contains ("atom#AtomPort")) << symbol << ":\n" << port (symbol);

    // Defaults are written the way lv2info prints floats, with six decimals, and each choice as
    // value = "label".
    const struct
    {
        const char* symbol;
        const char* defaultValue;
        std::vector<const char*> choices;
    } settings[] = {
        { "octave", "-1.000000", { "-5 = \"-5\"", "-1 = \"-1\"" } },
        { "lowest_note", "40.000000", { "35 = \"B-1\"", "40 = \"E0\"", "53 = \"F1\"" } },
        { "do_not_release", "0.000000", { "0 = \"off\"", "1 = \"on\"" } },
    };
    for (const auto& setting : settings)
    {
        const auto text = port (setting.symbol);
        EXPECT_TRUE (text.contains ("lv2core#ControlPort") && text.contains ("lv2core#InputPort"))
            << setting.symbol << ":\n"
            << text;
        EXPECT_TRUE (text.contains ("Default:     " + juce::String (setting.defaultValue))) << setting.symbol << ":\n"
                                                                                            << text;
        // Only the listed choices are checked, as substrings, so a port may offer further choices
        // without failing.
        for (const auto* choice : setting.choices)
            EXPECT_TRUE (text.contains (choice)) << setting.symbol << " lacks " << choice << ":\n" << text;
    }
    EXPECT_TRUE (port ("octave").contains ("lv2core#enumeration")) << port ("octave");
    EXPECT_TRUE (port ("lowest_note").contains ("lv2core#enumeration")) << port ("lowest_note");
    // The toggle is checked for lv2core#toggled instead of enumeration, unlike the other two
    // settings.
    EXPECT_TRUE (port ("do_not_release").contains ("lv2core#toggled")) << port ("do_not_release");

    juce::StringArray trimmed (lines);
    // Each line is trimmed so that an indented preset name matches a whole line exactly.
    trimmed.trim();
    for (const auto* preset : { "Two octaves down", "Five-string bass (down to B-1)", "Held bass (do not release)" })
        EXPECT_TRUE (trimmed.contains (preset)) << preset;
}

/** Debian's validator finds no error in the bundle's Turtle files. */
TEST (Lv2Tools, Lv2validateFindsNoError)
{
    if (! juce::File ("/usr/bin/lv2_validate").existsAsFile() || ! juce::File ("/usr/bin/sord_validate").existsAsFile())
        GTEST_SKIP() << "lv2_validate is not installed (Debian packages lv2-dev and sordi)";

    juce::StringArray command { "/usr/bin/lv2_validate" };
    // The search is not recursive, so it collects only the Turtle files directly inside the bundle
    // folder.
    for (const auto& turtle : juce::File (FONDLINE_MIDI_FX_LV2).findChildFiles (juce::File::findFiles, false, "*.ttl"))
        command.add (turtle.getFullPathName());
    // The count includes the validator's own path, so four means at least three Turtle files.
    ASSERT_GE (command.size(), 4) << "the bundle's Turtle files are missing";

    juce::ChildProcess process;
    ASSERT_TRUE (process.start (command));
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    // The exit code and the printed summary are both checked, because each could report no error
    // while the other does.
    EXPECT_EQ (process.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("Found 0 errors")) << output;
    EXPECT_FALSE (output.contains ("error:")) << output;
}
