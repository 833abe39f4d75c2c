/*
 * Splits incoming MIDI into a bass line and the other keys and sends them to two output slots.
 * Each message goes through handleMessage: note messages go to pressKey and remove, which keep the
 * held keys sorted by note and choose which key is the bass. The sustain pedal and All Notes Off
 * are handled apart, and every other message is copied to both outputs. Each output records which
 * notes it sent and on which channel, so noteOff, endNotes and letGoOf end exactly what sounds,
 * even after the channel setting changed.
 */
#include "MidiOutRouter.h"

#include "engine/BassPitch.h"

#include <algorithm>

namespace fondline
{
namespace
{
int clampChannel (int channel) noexcept
{
    // An out-of-range channel setting falls to the nearest valid one, e.g. 0 becomes 1 and 17
    // becomes 16.
    return std::clamp (channel, 1, 16);
}

constexpr int sustainController = 64;
constexpr int allNotesOffController = 123;
} // namespace

MidiOutRouter::MidiOutRouter (MidiOutputSlots& outputsToUse, const std::atomic<int>& bassChannelToUse,
                              const std::atomic<int>& otherNotesChannelToUse, SettingsSource settingsToUse,
                              const MidiInFilter* filter, const MillisecondClock& clockToUse)
    : outputs (outputsToUse), bassOutput { outputsToUse.bass, bassChannelToUse, {} },
      otherNotesOutput { outputsToUse.otherNotes, otherNotesChannelToUse, {} }, settings (std::move (settingsToUse)),
      midiInFilter (filter), clock (clockToUse)
{
}

void MidiOutRouter::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    // Input devices call from their own thread; takeDevice, endEveryNote and
    // removeAllNotesMidiProc take the same lock, so a slot is never swapped mid-message.
    const juce::ScopedLock hold (outputs.lock);
    handleMessage (message);
}

void MidiOutRouter::handleMessage (const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();

    // A message must start with a status byte and, for a channel message,
    // carry all its data bytes.
    if (size <= 0 || data[0] < 0x80)
        return;
    // A note-on needs three bytes, so a two-byte one is dropped. System messages skip this check,
    // which means every channel message read further down has all its data bytes.
    if (data[0] < 0xF0 && size < juce::MidiMessage::getMessageLengthFromFirstByte (data[0]))
        return;

    if (midiInFilter != nullptr && ! midiInFilter->passes (data, size))
        return;

    if (! HasToHandleIncomingMessage())
    {
        // Idle: whatever the router still has sounding ends (a tone change
        // may have come without a settings-change call), and the pedal is
        // followed so that its state is right when the router acts again; a
        // pedal it passed down goes up with the keyboard's.
        silence();
        if ((data[0] & 0xF0) == 0xB0 && data[1] == sustainController)
        {
            // Values 64..127 count as pedal down.
            sustainPedalDown = data[2] > 63;
            if (! sustainPedalDown)
                liftPedal (otherNotesOutput);
        }
        return;
    }

    const int kind = data[0] & 0xF0;
    if (kind == 0x90 || kind == 0x80)
    {
        // Masked to 0..127, the range that the per-note loops and the note index cover.
        const int note = data[1] & 0x7F;
        const auto velocity = static_cast<uint8_t> (std::min<int> (data[2], 127));
        // A note-on with velocity 0 is a note-off, as MIDI defines it.
        if (kind == 0x90 && velocity > 0)
            pressKey (note, velocity);
        else
            remove (note);
    }
    else if (kind == 0xB0 && data[1] == allNotesOffController)
    {
        // Nothing is handed over here, so clearing the keys does not start a new bass from a key
        // that is itself being cleared.
        for (int note = 0; note < 128; ++note)
            remove (note, false);
    }
    else if (kind == 0xB0 && data[1] == sustainController)
    {
        pedal (message);
    }
    else
    {
        // Each output gets the message on its own channel.
        byPassAnyMidiMessage (message);
    }
}

void MidiOutRouter::FondlineSendMessageNow (const juce::MidiMessage& message)
{
    // send routes every bass-output message here, and it is dropped while the bass slot is empty.
    if (HaveToSendFondlineMessage())
        outputs.bass->sendMessageNow (message);
}

bool MidiOutRouter::HaveToSendFondlineMessage()
{
    return outputs.bass != nullptr;
}

bool MidiOutRouter::HasToHandleIncomingMessage()
{
    // JackPortRouter overrides this with whether its ports are open.
    return (outputs.bass != nullptr || outputs.otherNotes != nullptr) && settings().tone == Tone::midiOutput;
}

//==============================================================================
void MidiOutRouter::pressKey (int note, uint8_t velocity)
{
    // Milliseconds as unsigned 32-bit, so differences such as now - pressTime stay right when the
    // clock wraps.
    const uint32_t now = clock.now();

    // A key above the sounding bass joins the other notes; any other key becomes the bass. With
    // bass key 40 sounding, 47 goes to the other notes and 36 takes over the bass.
    if (bassState != noBass && currentBass.note < note)
    {
        noteOn (otherNotesOutput, note, velocity);
    }
    else
    {
        // Pitches kept sounding under do-not-release end only now, when a new bass takes over.
        ReleaseNotesThatStillHaveToRelease();

        if (bassState != noBass)
        {
            // Ends the pitch that was sent, not one recomputed from settings that may have changed
            // since.
            noteOff (bassOutput, currentBassPitch);

            // The old bass key was the first of a chord whose lowest key came
            // late: it joins the other keys, if it is still down and is not
            // the key struck again.
            if (now - currentBass.pressTime <= chordWindowMs && currentBass.note != note
                && findHeldKey (currentBass.note) >= 0)
                noteOn (otherNotesOutput, currentBass.note, currentBass.velocity);
        }

        startBass ({ note, velocity, now });
    }

    Key* const end = heldKeys.data() + numHeldKeys;
    // Binary search, since heldKeys is sorted by note.
    Key* const place = std::lower_bound (heldKeys.data(), end, note, [] (const Key& k, int n) { return k.note < n; });
    // A key pressed again while it is held keeps its single entry, with the new time and velocity.
    if (place != end && place->note == note)
    {
        place->pressTime = now;
        place->velocity = velocity;
        return;
    }

    // The higher keys move up one place so the order stays sorted.
    std::move_backward (place, end, end + 1);
    *place = { note, velocity, now };
    ++numHeldKeys;
}

void MidiOutRouter::remove (int note, bool mayHandOver)
{
    // Sent first and whatever follows: it ends the key on the other-notes output if it sounds
    // there, and noteOff does nothing otherwise.
    noteOff (otherNotesOutput, note);

    const int index = findHeldKey (note);
    if (index < 0)
        return;

    const bool isBass = bassState != noBass && currentBass.note == note;

    if (sustainPedalDown)
    {
        // The pedal holds the bass whatever place its key has among the keys.
        if (isBass)
            bassState = bassHeldByPedal;
        eraseHeldKey (index);
        return;
    }

    eraseHeldKey (index);
    if (! isBass)
        return;

    endBass();

    // Hand-over happens only if the bass was the lowest held key and the new lowest key was
    // pressed within chordWindowMs. For example, 36 is pressed at t=0 and becomes the bass, 43
    // follows at t=10, and 36 is released at t=20: if 20 - 10 <= chordWindowMs, 43 moves to the
    // bass output.
    if (mayHandOver && index == 0 && numHeldKeys > 0)
    {
        const Key& first = heldKeys[0];
        if (first.note != note && clock.now() - first.pressTime <= chordWindowMs)
            handBassTo (first);
    }
}

void MidiOutRouter::pedal (const juce::MidiMessage& message)
{
    // Down on the output's channel; up there and wherever it went down
    // before the channel changed.
    const int channel = clampChannel (otherNotesOutput.channel.load());
    // Channel 3 gives bit 0x0004.
    const auto channelBit = static_cast<uint16_t> (1u << (channel - 1));
    const bool down = message.getControllerValue() > 63;
    sendOnChannel (otherNotesOutput, message, channel);
    auto& pedalDownChannels = otherNotesOutput.sent.pedalDownChannels;
    // Recorded as down only when a device exists, since otherwise nothing was sent.
    if (down && otherNotesOutput.slot != nullptr)
        pedalDownChannels = static_cast<uint16_t> (pedalDownChannels | channelBit);
    else if (! down)
    {
        pedalDownChannels = static_cast<uint16_t> (pedalDownChannels & ~channelBit);
        liftPedal (otherNotesOutput);
    }

    // A down, or an up while already up, only changes the state; only an up after a down can end a
    // bass the pedal was holding.
    if (down || ! sustainPedalDown)
    {
        sustainPedalDown = down;
        return;
    }

    sustainPedalDown = false;
    if (bassState != bassHeldByPedal)
        return;

    endBass();

    // The same hand-over rule as in remove, applied when the pedal lifts.
    if (numHeldKeys > 0)
    {
        const Key& first = heldKeys[0];
        if (first.note != currentBass.note && clock.now() - first.pressTime <= chordWindowMs)
            handBassTo (first);
    }
}

void MidiOutRouter::byPassAnyMidiMessage (const juce::MidiMessage& message)
{
    sendOnChannel (otherNotesOutput, message, clampChannel (otherNotesOutput.channel.load()));
    sendOnChannel (bassOutput, message, clampChannel (bassOutput.channel.load()));
}

void MidiOutRouter::ReleaseNotesThatStillHaveToRelease()
{
    if (notesStillToRelease.none())
        return;

    // Pitches that endBass left sounding under do-not-release end here, in pitch order.
    for (int pitch = 0; pitch < 128; ++pitch)
        if (notesStillToRelease[static_cast<size_t> (pitch)])
            noteOff (bassOutput, pitch);

    notesStillToRelease.reset();
}

void MidiOutRouter::removeAllNotesMidiProc()
{
    const juce::ScopedLock hold (outputs.lock);
    // Sends note-offs only; pedal state and sent pedals stay as they are.
    silence();
}

std::unique_ptr<MidiOutputDevice> MidiOutRouter::takeDevice (std::unique_ptr<MidiOutputDevice>& slot)
{
    const juce::ScopedLock hold (outputs.lock);
    // Before the device leaves its slot, its notes end, its pedal lifts and All Notes Off goes
    // out, so nothing hangs on it.
    for (auto* output : { &bassOutput, &otherNotesOutput })
        if (&output->slot == &slot)
            letGoOf (*output);

    if (&slot == &bassOutput.slot)
    {
        // The bass's notes were ended on the outgoing device, so the bass bookkeeping goes too.
        notesStillToRelease.reset();
        bassState = noBass;
        currentBass = {};
    }

    // Hands the device back to the caller and leaves the slot empty.
    return outputs.exchange (slot, nullptr);
}

void MidiOutRouter::endEveryNote()
{
    const juce::ScopedLock hold (outputs.lock);
    letGoOf (bassOutput);
    letGoOf (otherNotesOutput);
    // Unlike silence, letGoOf also lifts pedals and sends All Notes Off on every channel used; the
    // pedal state is forgotten as well.
    forgetBassAndKeys();
    sustainPedalDown = false;
}

void MidiOutRouter::silence()
{
    endNotes (bassOutput);
    endNotes (otherNotesOutput);
    forgetBassAndKeys();
}

void MidiOutRouter::forgetBassAndKeys() noexcept
{
    // Pitches waiting under do-not-release are still recorded as sounding, so the endNotes or
    // letGoOf before this call has already ended them.
    notesStillToRelease.reset();
    numHeldKeys = 0;
    bassState = noBass;
    currentBass = {};
}

//==============================================================================
void MidiOutRouter::endBass()
{
    // With do-not-release the pitch keeps sounding and is only marked, to end when the next bass
    // starts.
    if (settings().doNotRelease)
        notesStillToRelease.set (static_cast<size_t> (currentBassPitch));
    else
        noteOff (bassOutput, currentBassPitch);

    bassState = noBass;
}

void MidiOutRouter::handBassTo (const Key& key)
{
    const Key next = key; // key lives in heldKeys, which the sends below do not change
    ReleaseNotesThatStillHaveToRelease();
    startBass (next);
    // The new bass key was sounding on the other-notes output; it ends there so it is not heard
    // twice.
    noteOff (otherNotesOutput, next.note);
}

void MidiOutRouter::startBass (const Key& key)
{
    // Kept in currentBassPitch so the later note-off matches the note-on even if the octave or
    // lowest-note setting changes.
    currentBassPitch = bassPitchOf (key.note);
    noteOn (bassOutput, currentBassPitch, key.velocity);
    currentBass = key;
    bassState = bassSounding;
}

int MidiOutRouter::bassPitchOf (int note) const noexcept
{
    const auto now = settings();
    return BassPitch::midiBassNote (note, now.octaveTranspose, now.lowestNote);
}

int MidiOutRouter::findHeldKey (int note) const noexcept
{
    for (int i = 0; i < numHeldKeys; ++i)
        if (heldKeys[static_cast<size_t> (i)].note == note)
            return i;
    return -1;
}

void MidiOutRouter::eraseHeldKey (int index) noexcept
{
    // The keys above move down over the gap, keeping the order.
    std::move (heldKeys.begin() + index + 1, heldKeys.begin() + numHeldKeys, heldKeys.begin() + index);
    --numHeldKeys;
}

//==============================================================================
void MidiOutRouter::noteOn (Output& output, int note, uint8_t velocity)
{
    if (output.slot == nullptr)
        return;

    // A note already sounding on this output ends first, so numNotesOn stays exact and one
    // note-off later suffices.
    noteOff (output, note);
    const int channel = clampChannel (output.channel.load());
    send (output, juce::MidiMessage::noteOn (channel, note, velocity));
    // The channel of the note-on is kept so the note-off uses it after a channel change; 0 means
    // not sounding.
    output.sent.channelOf[static_cast<size_t> (note)] = static_cast<uint8_t> (channel);
    ++output.sent.numNotesOn;
}

void MidiOutRouter::noteOff (Output& output, int note)
{
    auto& channel = output.sent.channelOf[static_cast<size_t> (note)];
    if (channel == 0)
        return;

    send (output, juce::MidiMessage::noteOff (channel, note, static_cast<uint8_t> (0)));
    channel = 0;
    --output.sent.numNotesOn;
}

void MidiOutRouter::endNotes (Output& output)
{
    // Stops as soon as no recorded note is left.
    for (int note = 0; note < 128 && output.sent.numNotesOn > 0; ++note)
        noteOff (output, note);
}

void MidiOutRouter::liftPedal (Output& output)
{
    for (int channel = 1; channel <= 16 && output.sent.pedalDownChannels != 0; ++channel)
    {
        const auto channelBit = static_cast<uint16_t> (1u << (channel - 1));
        if ((output.sent.pedalDownChannels & channelBit) == 0)
            continue;
        send (output, juce::MidiMessage::controllerEvent (channel, sustainController, 0));
        output.sent.pedalDownChannels = static_cast<uint16_t> (output.sent.pedalDownChannels & ~channelBit);
    }
}

void MidiOutRouter::letGoOf (Output& output)
{
    endNotes (output);
    const int channel = clampChannel (output.channel.load());
    // The current channel's bit is forced on, so a pedal-up goes out there even if no pedal-down
    // was recorded; channel 5 gives bit 0x0010.
    output.sent.pedalDownChannels = static_cast<uint16_t> (output.sent.pedalDownChannels | (1u << (channel - 1)));
    liftPedal (output);

    // All Notes Off on every channel this output touched, plus the current one.
    const auto channels = output.sent.usedChannels | (1u << (channel - 1));
    for (int c = 1; c <= 16; ++c)
        if ((channels & (1u << (c - 1))) != 0)
            send (output, juce::MidiMessage::allNotesOff (c));
    output.sent = {};
}

void MidiOutRouter::sendOnChannel (Output& output, const juce::MidiMessage& message, int channel)
{
    // System messages go unchanged; a channel message takes the channel.
    if (message.getRawData()[0] >= 0xF0)
    {
        send (output, message);
        return;
    }

    // A channel message has at most three bytes; its length comes from the status byte, e.g. 2 for
    // a program change.
    uint8_t bytes[3] {};
    const int size = juce::MidiMessage::getMessageLengthFromFirstByte (message.getRawData()[0]);
    std::copy (message.getRawData(), message.getRawData() + size, bytes);
    // Channels 1..16 go into the low nibble as 0..15: 0x93 sent on channel 10 becomes 0x99.
    bytes[0] = static_cast<uint8_t> ((bytes[0] & 0xF0) | (channel - 1));
    send (output, juce::MidiMessage (bytes, size));
}

void MidiOutRouter::send (Output& output, const juce::MidiMessage& message)
{
    const int status = message.getRawData()[0];
    if (output.slot != nullptr && status < 0xF0)
        output.sent.usedChannels = static_cast<uint16_t> (output.sent.usedChannels | (1u << (status & 0x0F)));

    if (&output == &bassOutput)
        FondlineSendMessageNow (message);
    else if (output.slot != nullptr)
        output.slot->sendMessageNow (message);
}
} // namespace fondline
