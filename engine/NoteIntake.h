#pragma once

#include "VoiceState.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fondline
{
/** The note-intake mix-in of every processor.

    Classifies incoming MIDI into note operations (insert, remove, release the
    notes held by the pedal, pass anything else on), keeps the sustain pedal,
    and owns the voice data shared with the sound or MIDI generator: the
    current voice and the per-block queue of voice records. It decides nothing
    about which note sounds; the processors implement the note operations.

    Messages are taken as they lie in a juce::MidiBuffer (bytes and length) so
    that nothing, not even a long system-exclusive message, is copied to the
    heap on the audio thread.
*/
class NoteIntake
{
public:
    NoteIntake();
    virtual ~NoteIntake() = default;

    /** Fills a fresh record for a note; octave is how many octaves the sounding
        pitch lies below the played note (0..5), or -1 for one octave above. */
    virtual void setVoiceState (voiceState& record, int note, int velocity, int time, int octave);

    /** Called for every message that is not a note event; does nothing here. */
    virtual void byPassMidiMessage (const uint8_t* data, int numBytes, int time);

    virtual void releaseSustainedNotes (int time) = 0;
    virtual void insertNote (int note, int velocity, int time) = 0;
    virtual void insertNoteWithOctaveTranspose (int note, int velocity, int time, int octave) = 0;
    virtual void removeNote (int note, int time) = 0;

    /** All Sound Off (controller 120) arrived; the message itself is passed
        on afterwards. Does nothing here. */
    virtual void allSoundOff (int time);

    /** The single entry for one incoming message. eventTime goes to the note
        operations, passTime is where a passed-on message lands in the output. */
    void processNoteOnNoteOffPedalAndByPassAnyOtherMidiMessage (const uint8_t* data, int numBytes, int eventTime,
                                                                int passTime);

    /** Queues the release of the reference voice if it plays this note.
        Returns true exactly when a Released record was queued (pedal up);
        with the pedal down a Held record is queued and false returned. */
    bool removeOneVoice (int note, int time, int unused, double* releasedVelocity);

    /** The state the bass voice will have once everything queued is consumed:
        the last queued record, else the current voice. */
    voiceState& referenceVoice() noexcept;

    voiceState currentVoice;
    bool sustainPedalDown = false;

    /** True while All Notes Off removes every note: nothing may take over
        the bass during that sweep. */
    bool endingAllNotes = false;
    std::vector<voiceState> voiceEvents;

    /** Storage kept for voiceEvents so that steady operation never grows it. */
    static constexpr std::size_t voiceEventsCapacity = 1024;
};
} // namespace fondline
