#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace fondline
{
/** Runs the fondline-cli program as a user would, capturing its exit status,
    standard output and standard error. */
struct CliResult
{
    int status;
    juce::String out;
    juce::String err;
};

/** shellPrefix runs before the program in the same shell, e.g. "ulimit -v 300000; ". */
inline CliResult runCli (const juce::String& arguments, const juce::String& shellPrefix = {})
{
    const auto folder = juce::File::createTempFile ("cli");
    folder.createDirectory();
    const auto out = folder.getChildFile ("out.txt");
    const auto err = folder.getChildFile ("err.txt");

    const auto command = shellPrefix + juce::String (FONDLINE_CLI) + " " + arguments + " > "
                         + out.getFullPathName().quoted() + " 2> " + err.getFullPathName().quoted();
    const int raw = std::system (command.toRawUTF8());

    CliResult result { WIFEXITED (raw) ? WEXITSTATUS (raw) : -1, out.loadFileAsString(), err.loadFileAsString() };
    folder.deleteRecursively();
    return result;
}

inline juce::String dataFile (const char* relative)
{
    return juce::File (FONDLINE_TEST_DATA_DIR).getChildFile (relative).getFullPathName().quoted();
}
} // namespace fondline
