#pragma once

#include "BassLineEngine.h"
#include "NoteIntake.h"

#include <utility>

namespace fondline
{
/** The note operations of NoteIntake implemented by the bass-line rule,
    once for both bass processors (BassProcessor and MidiFxProcessor).

    Intake is the class the processor takes its notes through: the note-intake
    mix-in itself (the MIDI effect) or the formula synthesizer, which derives
    from it (the standalone). The processor derives from
    BassLineNoteOperations<Intake> and says at which rate its note times count.
*/
template <class Intake> class BassLineNoteOperations : public Intake, public BassLineEngine
{
public:
    template <typename... Arguments>
    explicit BassLineNoteOperations (Arguments&&... arguments)
        : Intake (std::forward<Arguments> (arguments)...), BassLineEngine (static_cast<NoteIntake&> (*this))
    {
    }

    void byPassMidiMessage (const uint8_t* data, int numBytes, int time) override
    {
        passThrough (data, numBytes, time);
    }

    void releaseSustainedNotes (int time) override { selectOnPedalRelease (time); }

    void insertNote (int note, int velocity, int time) override
    {
        this->insertNoteWithOctaveTranspose (note, velocity, time, octaveFor (note));
    }

    void insertNoteWithOctaveTranspose (int note, int velocity, int time, int octave) override
    {
        selectOnInsert (note, velocity, time, octave);
    }

    void removeNote (int note, int time) override { selectOnRemove (note, time, eventClockRate()); }

    /** A reset from the host or the keyboard: every note ends at once. */
    void allSoundOff (int time) override { endEveryNote (time); }

protected:
    /** Samples per second of the clock the note times count: the legato
        window is measured on it. */
    virtual float eventClockRate() const noexcept = 0;
};
} // namespace fondline
