#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <string>

namespace fondline
{
/** What one sink of notes (a MIDI output, a hosted instrument, a block's MIDI
    output) has been told: per channel and note, the note-ons that no note-off
    has ended yet, the note-offs that came for no sounding note, and whether
    its sustain pedal is down. */
struct NoteLedger
{
    void take (const juce::MidiMessage& message)
    {
        const int channel = message.getChannel();
        if (channel < 1)
            return;
        const auto slot = static_cast<size_t> ((channel - 1) * 128 + message.getNoteNumber());

        if (message.isNoteOn())
        {
            ++sounding[slot];
        }
        else if (message.isNoteOff())
        {
            if (sounding[slot] > 0)
                --sounding[slot];
            else
                ++strayNoteOffs;
        }
        else if (message.isSustainPedalOn() || message.isSustainPedalOff())
        {
            pedalDown[static_cast<size_t> (channel - 1)] = message.isSustainPedalOn();
        }
    }

    void take (const juce::MidiBuffer& buffer)
    {
        for (const auto event : buffer)
            take (event.getMessage());
    }

    /** Note-ons not yet ended, over every channel. */
    int soundingNotes() const
    {
        int total = 0;
        for (const int count : sounding)
            total += count;
        return total;
    }

    bool anyPedalDown() const
    {
        for (const bool down : pedalDown)
            if (down)
                return true;
        return false;
    }

    /** The notes still sounding, as "ch1:48 ch2:60", for a failure message. */
    std::string describeSounding() const
    {
        std::string text;
        for (size_t slot = 0; slot < sounding.size(); ++slot)
            for (int i = 0; i < sounding[slot]; ++i)
                text += "ch" + std::to_string (slot / 128 + 1) + ":" + std::to_string (slot % 128) + " ";
        return text;
    }

    std::array<int, 16 * 128> sounding {};
    std::array<bool, 16> pedalDown {};
    int strayNoteOffs = 0;
};
} // namespace fondline
