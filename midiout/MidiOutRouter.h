#pragma once

#include "MidiOutputSlots.h"
#include "MillisecondClock.h"

#include "engine/BassLineEngine.h"
#include "engine/MidiInFilter.h"
#include "engine/Tone.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>

namespace fondline
{
/** The MIDI-output router: when the tone is MIDI output, it splits what the
    musician plays, straight from the MIDI input thread, into the bass line on
    the bass output and the other keys on the other-notes output.

    The bass follows the lowest key, transposed as the bass processor
    transposes it; a chord whose lowest key arrives up to 64 ms late hands the
    bass to that key and sends the first key to the other output; the sustain
    pedal holds the bass (the bass output never receives the pedal) and "do
    not release" keeps it until the next bass note. Other messages pass
    through to both outputs on their channels.

    Each output is sent a note-off only for a note the router turned on there,
    on the channel its note-on went out on, whatever the channel setting is by
    then; a note struck again while it is on there is ended first.

    The router borrows everything it reads: the output slots, the two
    channels and the processor's settings, each read at its use so that a
    change applies to the next message. One lock (the slots' lock) is held
    around every incoming message and around the calls from the message
    thread. Nothing is allocated while a message is handled.
*/
class MidiOutRouter : public juce::MidiInputCallback
{
public:
    /** Gives the bass-line settings the router follows (octave 0..4, lowest
        note 35..53, the tone: the router acts in the MIDI output tone only,
        and "do not release"), asked anew for each message. The application
        gives the engine's requested settings: the router acts at once on the
        MIDI input thread, so it follows a change as soon as it is asked for,
        when the change has already silenced it. Must neither block nor
        allocate. */
    using SettingsSource = std::function<BassLineEngine::Settings()>;

    /** A key: its note, the velocity it was pressed with and when. */
    struct Key
    {
        int note = 0;
        uint8_t velocity = 0;
        uint32_t pressTime = 0;
    };

    /** Channels are read as they are (any int) and clamped to 1..16 on each
        message; filter, when not null, is the MIDI-in filter messages must pass. */
    MidiOutRouter (MidiOutputSlots& outputs, const std::atomic<int>& bassChannel,
                   const std::atomic<int>& otherNotesChannel, SettingsSource settings, const MidiInFilter* filter,
                   const MillisecondClock& clock = MillisecondClock::system());

    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** Sends the message at once to the bass output, if it holds a device. */
    virtual void FondlineSendMessageNow (const juce::MidiMessage& message);
    /** True when the bass output holds a device. */
    virtual bool HaveToSendFondlineMessage();
    /** True when the tone is MIDI output and at least one output holds a device. */
    virtual bool HasToHandleIncomingMessage();

    /** Silences both outputs after a settings change: every note the router
        has on ends (the sounding bass, the basses kept by "do not release",
        the other keys); the router forgets its bass and its keys (the pedal
        state stays), so the next key starts a fresh bass line under the new
        settings. Message thread. */
    void removeAllNotesMidiProc();

    /** Takes the device out of slot (one of the two output slots) when the
        selector closes or replaces it: first the router lets go of it as
        endEveryNote does (each note it turned on there ends on the channel of
        its note-on, the pedal goes up, All Notes Off goes out) and forgets
        those notes, so that no later note-off goes to the next device for
        them; a bass that sounded there is forgotten, and the next key starts
        a fresh bass line.
        Returns the device, for the caller to close after the slots' lock is
        released. Message thread. */
    std::unique_ptr<MidiOutputDevice> takeDevice (std::unique_ptr<MidiOutputDevice>& slot);

    /** Ends everything the router has sounding, for quitting and "Panic":
        on each output, every note it has on ends on the channel of its
        note-on, the pedal goes up on the output's channel and wherever it
        passed the pedal down, and All Notes Off goes out on the output's
        channel and on every other channel the router has sent on there; then
        the router forgets its bass, its keys, the basses kept by "do not
        release" and the pedal, as if every key and the pedal were up. Takes
        the slots' lock; message thread. */
    void endEveryNote();

    /** Two key presses this many milliseconds apart or less belong to one chord. */
    static constexpr uint32_t chordWindowMs = 64;

private:
    enum BassState
    {
        noBass = 0,
        bassSounding = 1,
        bassHeldByPedal = 2
    };

    void handleMessage (const juce::MidiMessage& message);
    void pressKey (int note, uint8_t velocity);
    void remove (int note, bool mayHandOver = true);
    void pedal (const juce::MidiMessage& message);
    void byPassAnyMidiMessage (const juce::MidiMessage& message);
    void ReleaseNotesThatStillHaveToRelease();

    /** Ends every note the router has on, and forgets the bass and the keys. */
    void silence();
    /** Forgets the bass, the kept basses and the keys, without sending anything. */
    void forgetBassAndKeys() noexcept;
    /** Ends the bass whose key went up: kept by "do not release", or a note-off. */
    void endBass();
    /** Makes a held key the bass (a late chord key, when the bass key goes up). */
    void handBassTo (const Key& key);
    void startBass (const Key& key);

    int bassPitchOf (int note) const noexcept;
    int findHeldKey (int note) const noexcept;
    void eraseHeldKey (int index) noexcept;

    /** What the router has sent to one output device that may still act there. */
    struct SentNotes
    {
        /** For each note, the channel (1..16) its note-on went out on; 0 when it is off. */
        std::array<uint8_t, 128> channelOf {};
        int numNotesOn = 0;
        /** The channels (bit c - 1) the pedal went down on and has not come up. */
        uint16_t pedalDownChannels = 0;
        /** The channels (bit c - 1) anything was sent on, for All Notes Off. */
        uint16_t usedChannels = 0;
    };

    /** One output: its slot, its channel setting and what it was sent. */
    struct Output
    {
        std::unique_ptr<MidiOutputDevice>& slot;
        const std::atomic<int>& channel;
        SentNotes sent;
    };

    /** A note-on on the output's channel; a note already on there ends first. */
    void noteOn (Output& output, int note, uint8_t velocity);
    /** A note-off, when the note is on there, on the channel of its note-on. */
    void noteOff (Output& output, int note);
    void endNotes (Output& output);
    /** A pedal-up wherever the output has the pedal down. */
    void liftPedal (Output& output);
    /** Ends everything the router left on the output and forgets it. */
    void letGoOf (Output& output);
    /** A copy of the message on the channel (1..16), or unchanged when it is a system message. */
    void sendOnChannel (Output& output, const juce::MidiMessage& message, int channel);
    void send (Output& output, const juce::MidiMessage& message);

    MidiOutputSlots& outputs;
    Output bassOutput, otherNotesOutput;
    SettingsSource settings;
    const MidiInFilter* midiInFilter;
    const MillisecondClock& clock;

    bool sustainPedalDown = false;
    int bassState = noBass;
    Key currentBass;
    /** The MIDI pitch the bass's note-on carried, so that its note-off
        matches it whatever the settings are by then. */
    int currentBassPitch = 0;

    /** Keys held down, lowest first, one entry per note. */
    std::array<Key, 128> heldKeys {};
    int numHeldKeys = 0;

    /** Bass pitches left sounding by "do not release". */
    std::bitset<128> notesStillToRelease;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiOutRouter)
};
} // namespace fondline
