/*
 * Turns MIDI back into the short text the tests compare: one string per message and, for a buffer,
 * one per event in buffer order.
 */
#include "MidiEvents.h"

namespace fondline
{
namespace MidiEvents
{
std::string describe (const juce::MidiMessage& m)
{
    juce::String text;
    // JUCE counts a note-on with velocity 0 as a note-off, so it reads "off 48", never "on 48 0".
    if (m.isNoteOn())
        text << "on " << m.getNoteNumber() << " " << m.getVelocity();
    else if (m.isNoteOff())
        text << "off " << m.getNoteNumber();
    else if (m.isController())
        text << "cc " << m.getControllerNumber() << " " << m.getControllerValue();
    else if (m.isPitchWheel())
        text << "bend " << m.getPitchWheelValue();
    else
        text << "raw " << juce::String::toHexString (m.getRawData(), m.getRawDataSize());

    // Channel 1 and channel-less messages, which report 0, get no suffix.
    if (m.getChannel() > 1)
        text << " ch" << m.getChannel();

    return text.toStdString();
}

std::vector<std::string> describe (const juce::MidiBuffer& buffer)
{
    std::vector<std::string> result;
    for (const auto event : buffer)
        result.push_back (describe (event.getMessage()) + " @" + std::to_string (event.samplePosition));
    return result;
}
} // namespace MidiEvents
} // namespace fondline
