/*
 * Keeps one bit per channel and note, set by the latest note-on and cleared by the latest
 * note-off, so noteOffs() can list what is left.
 */
#include "SoundingNotes.h"

namespace fondline
{
void SoundingNotes::hear (const juce::MidiMessage& message) noexcept
{
    if (! message.isNoteOnOrOff())
        return;

    // Channels 1..16 become indices 0..15.
    const auto channel = static_cast<size_t> (message.getChannel() - 1);
    const auto note = static_cast<size_t> (message.getNoteNumber());
    // isNoteOn() is false for velocity 0, so such a note-on clears the bit like a note-off.
    sounding[channel][note] = message.isNoteOn();
}

std::vector<juce::MidiMessage> SoundingNotes::noteOffs() const
{
    std::vector<juce::MidiMessage> offs;
    for (size_t channel = 0; channel < sounding.size(); ++channel)
        for (size_t note = 0; note < 128; ++note)
            if (sounding[channel][note])
                offs.push_back (juce::MidiMessage::noteOff (static_cast<int> (channel) + 1, static_cast<int> (note),
                                                            static_cast<juce::uint8> (0)));
    return offs;
}
} // namespace fondline
