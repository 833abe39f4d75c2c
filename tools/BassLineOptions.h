#pragma once

#include "CommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace fondline
{
/** The bass-line settings every subcommand takes (--octave, --lowest,
    --do-not-release), handed to a processor the way a host restores a saved
    state: before the first block, with no note-off burst. */
struct BassLineOptions
{
    int octaveTranspose = 0;
    int lowestNote = 40;
    bool doNotRelease = false;

    /** Reads the options; a bad value sets the command line's error. */
    static BassLineOptions parse (CommandLine& line);

    void restoreInto (juce::AudioProcessor& processor) const;
};
} // namespace fondline
