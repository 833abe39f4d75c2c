#pragma once

#include <juce_core/juce_core.h>

namespace fondline
{
/** What a PATCH argument of the command line names: a patch name (found as the
    synthesizer's load by name finds it), factory:N, user:N, or the path of a
    binary patch (.eqs) or of a patch text file. Yields the patch's stored
    bytes, or an error naming the argument and the reason. */
struct PatchSource
{
    static bool read (const juce::String& argument, juce::MemoryBlock& bytes, juce::String& error);
};
} // namespace fondline
