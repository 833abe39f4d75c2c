#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>

namespace fondline
{
/** The command line of one subcommand: its positional arguments and its
    options, checked against the options the subcommand declares.

    Every problem is a usage error (exit status 2) with a one-line message
    naming the option; values are parsed on request with range checks.
*/
class CommandLine
{
public:
    struct Option
    {
        const char* name; ///< with its dashes, e.g. "--octave"
        bool takesValue;
    };

    /** Parses args against the declared options. On error, error() is set. */
    CommandLine (const juce::StringArray& args, std::initializer_list<Option> declared);

    const juce::String& error() const noexcept { return problem; }
    bool failed() const noexcept { return problem.isNotEmpty(); }

    const juce::StringArray& positionals() const noexcept { return positional; }
    bool has (const char* name) const { return values.count (name) != 0; }
    juce::String value (const char* name, const juce::String& fallback = {}) const;

    /** The option's integer value in min..max, or fallback when absent; a bad
        value sets error(). */
    int intValue (const char* name, int fallback, int min, int max);
    double doubleValue (const char* name, double fallback, double min, double max);

    void fail (const juce::String& message);

private:
    juce::StringArray positional;
    std::map<juce::String, juce::String> values;
    juce::String problem;
};

/** How a subcommand fails: one line on stderr, starting with its name, and
    the exit status (2 bad command line, 1 the work failed). */
struct CommandErrors
{
    const char* command; ///< e.g. "fx", "patch render"

    int usage (const juce::String& message) const;
    int work (const juce::String& message) const;
    int work (const juce::String& what, const juce::String& message) const;
};
} // namespace fondline
