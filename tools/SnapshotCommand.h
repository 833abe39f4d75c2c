#pragma once

#include <juce_core/juce_core.h>

namespace fondline
{
/** `fondline-cli snapshot`: renders the application's or the MIDI effect's
    editor, in a chosen state, to a PNG file without showing a window.
    Returns the exit status. */
int runSnapshotCommand (const juce::StringArray& args);
} // namespace fondline
