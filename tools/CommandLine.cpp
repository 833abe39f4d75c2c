/*
 * Splits a subcommand's arguments into positionals and a map of option values, checked against the
 * declared options. Parsing stops at the first error, and fail keeps only the first message.
 * intValue and doubleValue parse a stored value on request and record a range error when it is
 * bad. CommandErrors prints one prefixed line to stderr and returns the exit status: 2 for usage,
 * 1 for work.
 */
#include "CommandLine.h"

#include <iostream>

namespace fondline
{
CommandLine::CommandLine (const juce::StringArray& args, std::initializer_list<Option> declared)
{
    bool optionsEnded = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        // After "--", every argument is positional, even one that starts with dashes.
        if (! optionsEnded && arg == "--")
        {
            optionsEnded = true;
            continue;
        }

        // Options are --name or -x; anything else (a file, "-", a formula such
        // as "-f" or "- 1 + t") is an argument.
        const bool looksLikeOption =
            arg.startsWith ("--")
            || (arg.length() == 2 && arg[0] == '-' && juce::CharacterFunctions::isLetter (arg[1]));
        if (optionsEnded || ! looksLikeOption)
        {
            positional.add (arg);
            continue;
        }

        // "--octave=3" gives the name "--octave" and the inline value "3".
        auto name = arg.upToFirstOccurrenceOf ("=", false, false);
        const bool inlineValue = arg.containsChar ('=');
        const Option* option = nullptr;

        // The loop does not break, so if a name were declared twice the last declaration would
        // win.
        for (const auto& candidate : declared)
            if (name == candidate.name)
                option = &candidate;

        if (option == nullptr)
        {
            fail ("unknown option " + name);
            return;
        }

        if (! option->takesValue)
        {
            if (inlineValue)
            {
                fail (name + " takes no value");
                return;
            }
            // A flag stores "1"; has() is how callers test for it.
            values[name] = "1";
            continue;
        }

        // The next argument is taken as the value even when it looks like an option. A repeated
        // option overwrites the earlier value.
        if (inlineValue)
            values[name] = arg.fromFirstOccurrenceOf ("=", false, false);
        else if (i + 1 < args.size())
            values[name] = args[++i];
        else
        {
            fail ("missing value for " + name);
            return;
        }
    }
}

juce::String CommandLine::value (const char* name, const juce::String& fallback) const
{
    const auto it = values.find (name);
    return it != values.end() ? it->second : fallback;
}

void CommandLine::fail (const juce::String& message)
{
    if (problem.isEmpty())
        problem = message;
}

int CommandLine::intValue (const char* name, int fallback, int min, int max)
{
    if (! has (name))
        return fallback;

    const auto text = value (name).trim();
    // Accepts at most 10 characters, made of digits with at most one leading minus. "-5" passes.
    // "--5" is rejected because its last '-' is at index 1, and "5-" is rejected by containsOnly.
    const bool isInteger = text.isNotEmpty() && text.length() <= 10
                           && text.trimCharactersAtStart ("-").containsOnly ("0123456789")
                           && text.lastIndexOfChar ('-') <= 0;
    const auto parsed = text.getLargeIntValue();

    if (! isInteger || parsed < min || parsed > max)
    {
        fail (juce::String (name) + " must be an integer from " + juce::String (min) + " to " + juce::String (max)
              + " (got \"" + value (name) + "\")");
        return fallback;
    }

    // parsed lies within min..max here, so it fits in an int.
    return static_cast<int> (parsed);
}

double CommandLine::doubleValue (const char* name, double fallback, double min, double max)
{
    if (! has (name))
        return fallback;

    const auto text = value (name).trim();
    const char* start = text.toRawUTF8();
    char* end = nullptr;
    const double parsed = std::strtod (start, &end);

    // strtod must consume the whole trimmed text, so "1.5x" fails. Infinities and NaN are rejected
    // by isfinite.
    if (text.isEmpty() || end == start || *end != 0 || ! std::isfinite (parsed) || parsed < min || parsed > max)
    {
        fail (juce::String (name) + " must be a number from " + juce::String (min) + " to " + juce::String (max)
              + " (got \"" + value (name) + "\")");
        return fallback;
    }

    return parsed;
}

//==============================================================================
int CommandErrors::usage (const juce::String& message) const
{
    // Usage errors also point to the subcommand's --help.
    std::cerr << "fondline-cli " << command << ": " << message << " (see fondline-cli " << command << " --help)"
              << std::endl;
    return 2;
}

int CommandErrors::work (const juce::String& message) const
{
    std::cerr << "fondline-cli " << command << ": " << message << std::endl;
    return 1;
}

int CommandErrors::work (const juce::String& what, const juce::String& message) const
{
    return work (what + ": " + message);
}
} // namespace fondline
