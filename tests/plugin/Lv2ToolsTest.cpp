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
    const auto bundleFolder = juce::File (FONDLINE_MIDI_FX_LV2).getParentDirectory().getFullPathName();
    ::setenv ("LV2_PATH", (bundleFolder + ":/usr/lib/lv2").toRawUTF8(), 1);

    juce::StringArray command { tool };
    if (argument.isNotEmpty())
        command.add (argument);

    juce::ChildProcess process;
    if (! process.start (command))
        return {};
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    return output;
}

bool toolsInstalled()
{
    return juce::File ("/usr/bin/lv2ls").existsAsFile() && juce::File ("/usr/bin/lv2info").existsAsFile();
}
} // namespace

TEST (Lv2Tools, Lv2lsListsThePlugin)
{
    if (! toolsInstalled())
        GTEST_SKIP() << "lv2ls and lv2info are not installed (Debian package lilv-utils)";

    EXPECT_TRUE (juce::StringArray::fromLines (runLv2Tool ("lv2ls")).contains ("urn:fondline:midi-fx"));
    EXPECT_TRUE (juce::StringArray::fromLines (runLv2Tool ("lv2ls", "-n")).contains ("Fondline MIDI FX"));
}

TEST (Lv2Tools, Lv2infoShowsAMidiPluginWithMidiPortsOnly)
{
    if (! toolsInstalled())
        GTEST_SKIP() << "lv2ls and lv2info are not installed (Debian package lilv-utils)";
    if (! juce::File ("/usr/lib/lv2/core.lv2/lv2core.ttl").existsAsFile())
        GTEST_SKIP() << "the LV2 vocabulary is not installed (Debian package lv2-dev)";

    const auto info = runLv2Tool ("lv2info", "urn:fondline:midi-fx");
    const auto lines = juce::StringArray::fromLines (info);
    auto field = [&lines] (const juce::String& name)
    {
        for (const auto& line : lines)
            if (line.trim().startsWith (name + ":"))
                return line.fromFirstOccurrenceOf (":", false, false).trim();
        return juce::String();
    };

    EXPECT_EQ (field ("Name"), "Fondline MIDI FX");
    EXPECT_EQ (field ("Class"), "MIDI Plugin");
    EXPECT_TRUE (field ("Binary").endsWith ("/FondlineMidiFx.lv2/libFondlineMidiFx.so")) << field ("Binary");

    // The ports, each as "Symbol" followed by its kind.
    auto portKinds = [&info] (const juce::String& symbol)
    {
        return info.upToFirstOccurrenceOf ("Symbol:      " + symbol + "\n", false, false)
            .fromLastOccurrenceOf ("Type:", false, false);
    };
    for (const auto& [symbol, kind] : { std::pair { "in", "atom#AtomPort" }, std::pair { "out", "atom#AtomPort" } })
        EXPECT_TRUE (portKinds (symbol).contains (kind)) << symbol << ":\n" << portKinds (symbol);
    EXPECT_FALSE (info.contains ("AudioPort")) << info;
}
