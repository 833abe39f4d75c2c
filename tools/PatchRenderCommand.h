#pragma once

#include <juce_core/juce_core.h>

namespace fondline
{
/** `fondline-cli patch render`: plays one key through the standalone's bass
    processor with a patch as its tone and writes the sound as a WAV file.
    args are the arguments after "render". Returns the exit status. */
int runPatchRenderCommand (const juce::StringArray& args);
} // namespace fondline
