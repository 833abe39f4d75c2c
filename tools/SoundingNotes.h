#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <bitset>
#include <vector>

namespace fondline
{
/** The notes a stream of MIDI messages leaves sounding, channel by channel:
    a note-on starts one, a note-off (or a note-on of velocity 0) ends it.
    The commands that write MIDI files end at the file's end every note still
    sounding there, so that no note in them lacks its note-off. */
class SoundingNotes
{
public:
    void hear (const juce::MidiMessage& message) noexcept;

    /** A note-off (0x8n, velocity 0) for each note still sounding, by channel, then by note. */
    std::vector<juce::MidiMessage> noteOffs() const;

private:
    std::array<std::bitset<128>, 16> sounding;
};
} // namespace fondline
