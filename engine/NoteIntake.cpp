/*
 * Turns raw MIDI into the virtual note operations, tracks the sustain pedal and fills voice
 * records. One entry point dispatches note-ons, note-offs, All Notes Off, All Sound Off and pedal
 * changes, and passes everything else on. removeOneVoice appends to voiceEvents, whose last entry
 * (or currentVoice when it is empty) is the reference state.
 */
#include "NoteIntake.h"

#include <algorithm>

namespace fondline
{
NoteIntake::NoteIntake()
{
    voiceEvents.reserve (voiceEventsCapacity);
}

void NoteIntake::setVoiceState (voiceState& record, int note, int velocity, int time, int octave)
{
    record.note = note;
    record.frequency = 0.0;

    // Example: note 64 with octave 1 gives 64 - 12 - 21 = 31 and keyPosition 31 × 0.01136 ≈ 0.352;
    // the clamp to 87 keeps it below 1, since 87 gives about 0.989.
    const int position = std::clamp (note - 12 * octave - 21, 0, 87);
    record.keyPosition = position * 0.011363636363636364;
    // Velocity 127 scales to 1.0.
    record.velocity = velocity * 0.007874015748031496;

    record.time = time;
    record.state = voiceState::On;
    record.heldByDoNotRelease = 0;
    record.fresh = 1;
}

void NoteIntake::byPassMidiMessage (const uint8_t*, int, int) {}

voiceState& NoteIntake::referenceVoice() noexcept
{
    return voiceEvents.empty() ? currentVoice : voiceEvents.back();
}

void NoteIntake::processNoteOnNoteOffPedalAndByPassAnyOtherMidiMessage (const uint8_t* data, int numBytes,
                                                                        int eventTime, int passTime)
{
    if (numBytes <= 0)
        return;

    const int kind = data[0] & 0xF0;
    const int data1 = numBytes > 1 ? (data[1] & 0x7F) : 0;
    const int data2 = numBytes > 2 ? (data[2] & 0x7F) : 0;
    const bool isChannelMessage = data[0] >= 0x80 && data[0] < 0xF0;

    if (isChannelMessage && numBytes >= 3)
    {
        // A note-on with velocity 0 falls through to the removal below and acts as a note-off.
        if (kind == 0x90 && data2 != 0)
        {
            insertNote (data1, data2, eventTime);
            return;
        }

        if (kind == 0x80 || kind == 0x90)
        {
            removeNote (data1, eventTime);
            return;
        }

        // All Notes Off removes every note with endingAllNotes set, and the message itself is not
        // passed on.
        if (kind == 0xB0 && data1 == 123)
        {
            endingAllNotes = true;
            for (int note = 0; note < 128; ++note)
                removeNote (note, eventTime);
            endingAllNotes = false;
            return;
        }

        // There is no return here, so All Sound Off also reaches byPassMidiMessage below.
        if (kind == 0xB0 && data1 == 120)
            allSoundOff (eventTime);

        if (kind == 0xB0 && data1 == 64)
        {
            const bool down = data2 > 63;
            const bool wasDown = sustainPedalDown;
            sustainPedalDown = down;

            // Only a down-to-up change releases held notes, so repeated pedal-up messages do
            // nothing; pedal messages are never passed on.
            if (wasDown && ! down)
                releaseSustainedNotes (eventTime);
            return;
        }
    }

    byPassMidiMessage (data, numBytes, passTime);
}

void NoteIntake::allSoundOff (int) {}

bool NoteIntake::removeOneVoice (int note, int time, int, double* releasedVelocity)
{
    // This is a copy, not a reference: referenceVoice may return an element of voiceEvents, and
    // the push_back below can move that element.
    const voiceState reference = referenceVoice();

    if ((reference.state != voiceState::On && reference.state != voiceState::Held) || reference.note != note)
        return false;

    voiceState release = reference;
    release.time = time;
    release.state = sustainPedalDown ? voiceState::Held : voiceState::Released;
    release.fresh = 1;
    release.switchToPoly = 0;
    release.note = note;
    voiceEvents.push_back (release);

    if (! sustainPedalDown && releasedVelocity != nullptr)
        *releasedVelocity = reference.velocity;

    return ! sustainPedalDown;
}
} // namespace fondline
