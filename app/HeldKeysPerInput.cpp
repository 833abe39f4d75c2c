/*
 * Keeps a record per input device, by its identifier and under one lock, of held keys (16 channels
 * of 128 bits) and pedals (16 bits). take() updates it from note, pedal and All Notes Off
 * messages. release() removes a device's record and turns it into note-offs and pedal-ups.
 */
#include "HeldKeysPerInput.h"

namespace fondline
{
void HeldKeysPerInput::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    // A message without a source device has no identifier to file under, so it goes unrecorded.
    if (source != nullptr)
        take (source->getIdentifier(), message);
}

void HeldKeysPerInput::take (const juce::String& identifier, const juce::MidiMessage& message)
{
    const int channel = message.getChannel();
    // System messages report channel 0 and are skipped.
    if (channel < 1)
        return;
    const auto index = static_cast<size_t> (channel - 1);
    const bool isNote = message.isNoteOnOrOff();
    const bool isPedal = message.isSustainPedalOn() || message.isSustainPedalOff();
    if (! isNote && ! isPedal && ! message.isAllNotesOff())
        return;

    const juce::ScopedLock hold (lock);
    // The first message from a device creates its empty record.
    auto& device = held[identifier];
    // A note-on with velocity 0 fails isNoteOn() and passes isNoteOff(), so it clears the key.
    if (message.isNoteOn())
        device.keys[index].set (static_cast<size_t> (message.getNoteNumber()));
    else if (message.isNoteOff())
        device.keys[index].reset (static_cast<size_t> (message.getNoteNumber()));
    else if (message.isAllNotesOff())
        device.keys[index].reset();
    else
        device.pedals.set (index, message.isSustainPedalOn());
}

juce::Array<juce::MidiMessage> HeldKeysPerInput::release (const juce::String& identifier)
{
    Held device;
    {
        const juce::ScopedLock hold (lock);
        const auto found = held.find (identifier);
        if (found == held.end())
            return {};
        // Copied out and erased under the lock; the messages are built after it is released.
        device = found->second;
        held.erase (found);
    }

    juce::Array<juce::MidiMessage> messages;
    for (int channel = 1; channel <= 16; ++channel)
    {
        const auto& keys = device.keys[static_cast<size_t> (channel - 1)];
        for (int note = 0; note < 128; ++note)
            if (keys[static_cast<size_t> (note)])
                messages.add (juce::MidiMessage::noteOff (channel, note));
        if (device.pedals[static_cast<size_t> (channel - 1)])
            messages.add (juce::MidiMessage::controllerEvent (channel, 64, 0));
    }
    return messages;
}
} // namespace fondline
