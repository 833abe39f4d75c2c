#include "FilteringPlayer.h"

namespace fondline
{
FilteringPlayer::FilteringPlayer() : juce::AudioProcessorPlayer (false) {}

void FilteringPlayer::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    // The channel test must see the channel the musician played on: after the
    // move to channel 1 a filter set to any other channel would pass nothing.
    if (midiInFilter != nullptr && ! midiInFilter->passes (message))
        return;

    juce::MidiMessage onChannelOne (message);
    if (onChannelOne.getRawData()[0] < 0xF0)
        onChannelOne.setChannel (1);

    getMidiMessageCollector().addMessageToQueue (onChannelOne);
}

void FilteringPlayer::queueEndOfEveryKey()
{
    const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    for (auto message : { juce::MidiMessage::allNotesOff (1), juce::MidiMessage::controllerEvent (1, 64, 0) })
    {
        message.setTimeStamp (now);
        getMidiMessageCollector().addMessageToQueue (message);
    }
}
} // namespace fondline
