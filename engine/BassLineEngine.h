#pragma once

#include "BassPitch.h"
#include "EventClock.h"
#include "NoteIntake.h"
#include "Tone.h"
#include "readAndWriteDataChunk.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace fondline
{
/** The bass-line rule and the bass MIDI generation, written once for both
    bass processors (the standalone's BassProcessor and the MIDI effect's MidiFxProcessor).

    A mix-in: BassLineNoteOperations joins it to the processor's note intake
    and forwards the note operations here. Holds the pressed keys, the settings the
    rule depends on, the MIDI the generator produces, and the pending-change
    protocol through which an editor changes the settings while audio runs.
*/
class BassLineEngine
{
public:
    /** What an owner implements to silence whatever it has sent elsewhere when
        the settings change (the standalone's MIDI outputs). */
    class AllNoteRemoverExternal
    {
    public:
        virtual ~AllNoteRemoverExternal() = default;
        virtual void AllNoteRemoverExecute() = 0;
    };

    /** A held key: the record made when it went down, and the event time of
        that press relative to the start of the current block. */
    struct PressedNote : voiceState
    {
        int32_t pressTime = 0;
    };

    enum PendingBits
    {
        octavePending = 1,
        lowestNotePending = 2,
        tonePending = 4,
        doNotReleasePending = 8
    };

    explicit BassLineEngine (NoteIntake& intake);
    virtual ~BassLineEngine() = default;

    //==============================================================================
    // The note operations, called by the owning processor's overrides.

    /** The octave count for a played note under the settings in force. */
    int octaveFor (int note) const noexcept;

    void selectOnInsert (int note, int velocity, int time, int octave);
    void selectOnRemove (int note, int time, float eventClockRate);
    void selectOnPedalRelease (int time);

    /** A message that is not a note event: it joins the generated MIDI,
        unless the built-in synthesizer plays the bass line. */
    void passThrough (const uint8_t* data, int numBytes, int time);

    /** Ends every key, the pedal and the bass (one kept by "do not release"
        too) at time, as the note-off burst does; for All Sound Off. */
    void endEveryNote (int time);

    //==============================================================================
    /** Dispatches every event of a block through the note intake, in order:
        note times on the event clock, passed-on messages at their own
        (device) positions. */
    void dispatchBlock (const juce::MidiBuffer& midiMessages, EventClock clock = {});

    /** Turns the queued voice records into bass note-ons and note-offs on
        channel 1 in midiOutput, at the records' times converted to device
        positions; moves each record into the current voice and empties the
        queue. */
    void generateBassMidi (EventClock clock = {});

    /** Subtracts the block length from every press time. */
    void agePressedNotes (int blockLength) noexcept;

    /** The block's MIDI output: appends every event of midiOutput at a
        position >= 0 to midiMessages, in order. */
    void copyMidiOutputTo (juce::MidiBuffer& midiMessages) const;

    //==============================================================================
    // A block on the audio thread, under the processor's lock where it has one.

    /** When a settings change is pending, ends every note at time 0 before
        the block's own events: every key released and the pedal lifted,
        through the note operations but past the MIDI-in filter, and a bass
        kept by "do not release" ended too. Takes the changes requested so
        far; clears allNotesOffPending. A change of "do not release" applies
        right after the burst. */
    void startBlock();

    /** Applies the changes whose notes startBlock ended in this block. A
        change requested while the block ran waits for the next block, so
        that its notes end under the settings they started with. */
    void finishBlock() noexcept;

    /** When the change this block applies moves the bass line to another
        tone, ends at position the bass note-on the block sent after its
        burst: the sink it went to is fed no more. Call it before the block's
        MIDI reaches its sink. */
    void endBassLeavingItsTone (int position);

    /** How many blocks have ended every note for a request so far: a caller
        that must know its request took effect (quitting) waits for it to grow. */
    uint32_t finishedNoteOffBursts() const noexcept { return noteOffBurstsFinished.load(); }

    //==============================================================================
    // The settings in a state block.

    /** The four settings a state block ends with. */
    struct Settings
    {
        int octaveTranspose;
        int lowestNote;
        Tone tone;
        bool doNotRelease;
    };

    /** The settings as they stand now. */
    Settings currentSettings() const noexcept;

    /** The tone in force: the sink the bass line goes to now. */
    Tone currentTone() const noexcept { return tone; }

    /** The settings as they will stand once the pending changes apply: what
        an editor or a host shows. */
    Settings requestedSettings() const noexcept;

    /** Appends "OCTA", "LOWN", "MIDI" and "DNRL", the chunks both processors'
        state blocks end with. */
    static void writeSettings (juce::MemoryBlock& block, const Settings& settings);

    /** Reads "OCTA", "LOWN", "MIDI" and "DNRL" in that order. An absent
        chunk, or a value the editor cannot show, leaves that setting of
        `settings` as it is. */
    static Settings readSettings (ChunkReader& reader, Settings settings);

    //==============================================================================
    // The pending-change protocol (message thread).

    void requestOctaveTranspose (int itemIndex); ///< 0..4, shown "-1".."-5"
    void requestLowestNote (int itemIndex);      ///< 0..18, lowest note = index + 35
    void requestTone (Tone newTone);
    void requestDoNotRelease (bool on);

    /** Ends every sounding note on every sink (the next block's note-off
        burst, and the owner's remover at once) and changes no setting: for a
        change outside the engine's settings that stops feeding a sink (the
        MIDI-in filter, a MIDI output), for Panic and for quitting. */
    void requestNoteOffBurst();

    /** Applies every pending value at once; a request does it itself while
        audio is not prepared. */
    void applyPendingChanges() noexcept;

    /** Sets the four settings at once, with no note-off burst: for a
        processor that plays nothing yet (construction) or without audio. */
    void setSettingsAtOnce (const Settings& settings) noexcept;

    /** One setting at once, the others kept, as setSettingsAtOnce does. */
    template <typename Value> void setSettingAtOnce (Value Settings::*setting, Value value) noexcept
    {
        auto settings = currentSettings();
        settings.*setting = value;
        setSettingsAtOnce (settings);
    }

    /** The owner's remover, told of every request; none by default. */
    void setAllNoteRemover (AllNoteRemoverExternal* remover) noexcept { allNoteRemover = remover; }

    /** Makes the next block start with the note-off burst, changing no
        setting and telling no remover: for the audio thread (bypass, a
        host's reset, the transport stopping, resources released). */
    void endEveryNoteAtNextBlock() noexcept { allNotesOffPending = true; }

    /** True while the next block will start with the note-off burst. */
    bool noteOffBurstPending() const noexcept { return allNotesOffPending; }

    /** True while a requested setting waits for the end of a block. */
    bool hasPendingChanges() const noexcept { return pendingChanges != 0; }

    /** Whether blocks run: while they do, a request waits for the next
        block; while not, it applies at once. */
    void setAudioPrepared (bool prepared) noexcept { audioPrepared = prepared; }
    bool isAudioPrepared() const noexcept { return audioPrepared; }

    //==============================================================================
    /** The keys held down (or kept by the pedal), oldest first. */
    const std::vector<PressedNote>& heldKeys() const noexcept { return pressedNotes; }

    /** Played note of the bass whose note-on was last sent, -1 for none. */
    int lastBassNoteSent() const noexcept { return lastBassNote; }

    /** The block's generated MIDI (bass note-ons and note-offs, and what
        passed through), at device positions; the owner clears it before a
        block and hands it to the sink that plays the bass line. */
    juce::MidiBuffer& generatedMidi() noexcept { return midiOutput; }
    const juce::MidiBuffer& generatedMidi() const noexcept { return midiOutput; }

    /** Bytes reserved in the generated MIDI so that steady operation never grows it. */
    static constexpr int midiOutputCapacity = 16384;

private:
    void requestChange (int bit);
    void apply (int bits, int octave, int lowest, Tone newTone, bool holdLastBass) noexcept;
    void addNoteOff (int pitch, int time);
    /** Ends the bass note-on sent last, if one is still sounding. */
    void endMidiBass (int time);

    // The changes startBlock took, applied by finishBlock (audio thread).
    int blockChanges = 0;
    int blockOctaveTranspose = 0;
    int blockLowestNote = BassPitch::defaultLowestNote;
    Tone blockTone = Tone::midiOutput;

    /** True while endEveryNote runs. */
    bool endingEveryNote = false;
    /** True from a note-off burst to the end of its block. */
    bool blockEndedEveryNote = false;
    std::atomic<uint32_t> noteOffBurstsFinished { 0 };

    std::vector<PressedNote> pressedNotes;
    std::atomic<int> octaveTranspose { 0 };
    std::atomic<int> lowestNote { BassPitch::defaultLowestNote };
    std::atomic<bool> doNotRelease { false };
    std::atomic<Tone> tone { Tone::midiOutput };

    /** Played note of the bass whose note-on was last sent, -1 for none. */
    int lastBassNote = -1;
    /** The MIDI pitch that note-on carried: its note-off uses the same pitch
        even if the settings changed while it sounded. */
    int lastBassMidiNote = -1;

    juce::MidiBuffer midiOutput;

    AllNoteRemoverExternal* allNoteRemover = nullptr;
    std::atomic<bool> allNotesOffPending { false };
    std::atomic<int> pendingChanges { 0 };
    std::atomic<int> pendingOctaveTranspose { 0 };
    std::atomic<int> pendingLowestNote { BassPitch::defaultLowestNote };
    std::atomic<Tone> pendingTone { Tone::midiOutput };
    std::atomic<bool> pendingDoNotRelease { false };
    std::atomic<bool> audioPrepared { false };

    NoteIntake& intake;
};
} // namespace fondline
