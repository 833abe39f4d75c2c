#pragma once

#include <juce_core/juce_core.h>

namespace fondline
{
/** `fondline-cli patch list|dump|build`: lists the patches, prints a patch in
    the patch text form, or writes the binary patch of a patch text file.
    Returns the exit status. */
int runPatchCommand (const juce::StringArray& args);
} // namespace fondline
