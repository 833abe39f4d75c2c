#pragma once

#include <array>
#include <cstddef>
#include <cstring>

namespace fondline
{
/** The bass pitch mapping shared by every bass generator, and the names the
    editor and the command line give to the octave and lowest-note settings. */
namespace BassPitch
{
constexpr int minOctaveTranspose = 0;
constexpr int maxOctaveTranspose = 4;
constexpr int minLowestNote = 35;
constexpr int maxLowestNote = 53;
constexpr int defaultLowestNote = 40; ///< "E0"

/** The octave count k for played note P: the largest of octaveTranspose
    down to 0 with P - 12k >= lowestNote, else -1. */
constexpr int octaveFor (int playedNote, int octaveTranspose, int lowestNote) noexcept
{
    int k = octaveTranspose;
    while (k >= 0 && playedNote - 12 * k < lowestNote)
        --k;
    return k;
}

/** The pitch the synthesizer sounds for played note P. */
constexpr int soundingNote (int playedNote, int octaveTranspose, int lowestNote) noexcept
{
    return playedNote - 12 * octaveFor (playedNote, octaveTranspose, lowestNote);
}

/** The MIDI bass note: one octave below the sounding pitch, modulo 128. */
constexpr int midiBassNote (int playedNote, int octaveTranspose, int lowestNote) noexcept
{
    return (soundingNote (playedNote, octaveTranspose, lowestNote) - 12) & 127;
}

/** Names of the lowest-note settings 35..53, as the editor lists them. */
constexpr std::array<const char*, 19> lowestNoteNames { "B-1", "C0", "C#0", "D0", "D#0", "E0", "F0",
                                                        "F#0", "G0", "G#0", "A0", "A#0", "B0", "C1",
                                                        "C#1", "D1", "D#1", "E1", "F1" };

/** The lowest-note value for an editor name, or -1 for an unknown name. */
inline int lowestNoteFromName (const char* name) noexcept
{
    for (std::size_t i = 0; i < lowestNoteNames.size(); ++i)
        if (std::strcmp (lowestNoteNames[i], name) == 0)
            return minLowestNote + static_cast<int> (i);
    return -1;
}
} // namespace BassPitch
} // namespace fondline
