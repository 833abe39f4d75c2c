/*
 * Reads the bass-line options shared by the subcommands and hands them to a processor as a saved
 * state. parse range-checks each option and records any bad value on the command line, keeping the
 * defaults. restoreInto writes the three settings as integer chunks and passes them to
 * setStateInformation.
 */
#include "BassLineOptions.h"

#include "engine/BassPitch.h"
#include "engine/readAndWriteDataChunk.h"

namespace fondline
{
BassLineOptions BassLineOptions::parse (CommandLine& line)
{
    BassLineOptions options;
    // --octave is given as 1 to 5 and stored 0-based: --octave 3 gives 2, and when the option is
    // absent the fallback 1 gives 0.
    options.octaveTranspose = line.intValue ("--octave", 1, 1, 5) - 1;
    options.doNotRelease = line.has ("--do-not-release");

    if (line.has ("--lowest"))
    {
        const auto name = line.value ("--lowest");
        const int note = BassPitch::lowestNoteFromName (name.toRawUTF8());
        // A negative result means the name is not one of the listed names. The error is recorded
        // and the default lowest note stays.
        if (note < 0)
            line.fail (
                "--lowest must be one of B-1 C0 C#0 D0 D#0 E0 F0 F#0 G0 G#0 A0 A#0 B0 C1 C#1 D1 D#1 E1 F1 (got \""
                + name + "\")");
        else
            options.lowestNote = note;
    }

    return options;
}

void BassLineOptions::restoreInto (juce::AudioProcessor& processor) const
{
    juce::MemoryBlock state;
    writeIntChunk (state, "OCTA", octaveTranspose);
    writeIntChunk (state, "LOWN", lowestNote);
    writeIntChunk (state, "DNRL", doNotRelease ? 1 : 0);
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}
} // namespace fondline
