#pragma once

#include <juce_core/juce_core.h>

namespace fondline
{
/** Reads an input file of the command line whole: a regular file (not a
    folder, device or pipe) of at most maxBytes, so that a hostile path can
    neither block the run nor exhaust the memory. On failure returns false
    with the reason in error ("no such file", "is a folder", ...). */
bool readInputFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& contents, juce::String& error);

/** The most bytes the command line reads from a MIDI or patch file. */
constexpr size_t maxInputFileBytes = 16 * 1024 * 1024;
} // namespace fondline
