#pragma once

#include <juce_core/juce_core.h>

namespace fondline
{
/** Tells whether a file is a whole ELF shared library: its header, program
    headers, section headers and every segment the loader maps lie inside
    the file. The system's loader maps a truncated library and the process
    dies on the first page past the end (SIGBUS), so a plug-in file is
    checked before it is handed over. On failure, reason says what is wrong. */
bool isCompleteElfLibrary (const juce::File& file, juce::String& reason);
} // namespace fondline
