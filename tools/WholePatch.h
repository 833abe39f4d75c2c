#pragma once

#include "synth/EquasynAudioProcessor.h"

#include <juce_core/juce_core.h>

namespace fondline
{
/** Loads a patch's stored bytes into the synthesizer, refusing a patch the
    loader does not read to its end or whose formulas do not all compile:
    the loader keeps defaults for a damaged patch, which would play as
    silence or as the wrong sound. On refusal, reason names the chunk and its
    byte offset, or the formula with the analyser's message. */
bool loadWholePatch (EquasynAudioProcessor& synthesizer, const juce::MemoryBlock& bytes, juce::String& reason);
} // namespace fondline
