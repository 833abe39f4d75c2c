/*
 * Draws two MIDI event streams as one piano-roll image. notesOf pairs each note-on with the next
 * note-off or note-on of the same channel and key, and leaves notes with no end reaching the
 * picture's end. drawPianoRoll fits the pitch range and time scale to both lists. It then draws
 * octave lines, second lines, the bars of both lists and a legend, in that order, so the bars lie
 * over the grid.
 */
#include "PianoRoll.h"

#include <algorithm>
#include <cmath>

namespace fondline
{
namespace
{
constexpr int pixelsPerSecond = 80;
constexpr int rowHeight = 6;
constexpr int keyNameWidth = 36;
constexpr int legendHeight = 24;
constexpr int maxWidth = 4000;

const juce::Colour background { 0xFFF4F4FF };
const juce::Colour gridColour { 0xFFD4D4E8 };
const juce::Colour octaveColour { 0xFFA8A8C8 };
const juce::Colour textColour { 0xFF202030 };
const juce::Colour playedColour { 0xFF3030D0 };
const juce::Colour bassColour { 0xFFD05000 };

struct Note
{
    int pitch;
    double start;
    double end;
    float velocity;
};

/** The notes of a stream of events: each note-on to the next note-off (or
    note-on of velocity 0) of its key and channel. */
std::vector<Note> notesOf (const std::vector<MidiPerformance::Event>& events, double end)
{
    std::vector<Note> notes;
    // One slot per channel and key, 16 × 128, where -1 means nothing is sounding; channel 1 key 60
    // is slot 60, and channel 2 key 60 is slot 188.
    std::vector<int> sounding (16 * 128, -1); // index into notes, by channel and key
    for (const auto& event : events)
    {
        const auto& message = event.message;
        if (! message.isNoteOnOrOff())
            continue;
        const int slot = (message.getChannel() - 1) * 128 + message.getNoteNumber();
        // Any note event on a sounding key ends that note, so a repeated note-on closes the
        // previous note before a new one opens.
        if (sounding[static_cast<size_t> (slot)] >= 0)
        {
            notes[static_cast<size_t> (sounding[static_cast<size_t> (slot)])].end = event.seconds;
            sounding[static_cast<size_t> (slot)] = -1;
        }
        if (message.isNoteOn())
        {
            sounding[static_cast<size_t> (slot)] = static_cast<int> (notes.size());
            // end starts at the picture's end and is overwritten when the closing event arrives.
            notes.push_back ({ message.getNoteNumber(), event.seconds, end, message.getFloatVelocity() });
        }
    }
    return notes;
}

double lastTime (const std::vector<MidiPerformance::Event>& events)
{
    return events.empty() ? 0.0 : events.back().seconds;
}
} // namespace

juce::Image drawPianoRoll (const std::vector<MidiPerformance::Event>& played,
                           const std::vector<MidiPerformance::Event>& bassLine)
{
    // The picture spans the later of the last event time and 1 s, plus half a second, so it is at
    // least 1.5 s wide.
    const double end = std::max ({ lastTime (played), lastTime (bassLine), 1.0 }) + 0.5;
    const auto keys = notesOf (played, end);
    const auto bass = notesOf (bassLine, end);

    int lowest = 127, highest = 0;
    for (const auto* notes : { &keys, &bass })
        for (const auto& note : *notes)
        {
            lowest = std::min (lowest, note.pitch);
            highest = std::max (highest, note.pitch);
        }
    if (lowest > highest)
        lowest = highest = 60;
    // Rounds down to the C of the lowest note's octave and then goes one key lower: 40 gives 36
    // and then 35. highest gets two keys of headroom.
    lowest = std::max (0, lowest / 12 * 12 - 1); // from the B below the lowest C
    highest = std::min (127, highest + 2);

    // Caps the image at maxWidth: an end of 100 s would need 8000 px at 80 px/s, so scale drops to
    // (4000 - 36) / 100 = 39.64 and the width comes to 4000.
    const double scale = std::min (static_cast<double> (pixelsPerSecond), (maxWidth - keyNameWidth) / end);
    const int width = keyNameWidth + static_cast<int> (std::ceil (end * scale));
    const int rows = highest - lowest + 1;
    const int height = legendHeight + rows * rowHeight;

    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);

    const auto x = [&] (double seconds) { return static_cast<float> (keyNameWidth + seconds * scale); };
    // Higher pitches get smaller y, so pitch rises upward, and the highest row starts right under
    // the legend.
    const auto rowTop = [&] (int pitch) { return legendHeight + (highest - pitch) * rowHeight; };

    g.setFont (juce::Font (11.0f));
    for (int pitch = lowest; pitch <= highest; ++pitch)
    {
        if (pitch % 12 != 0)
            continue;
        g.setColour (octaveColour);
        g.drawHorizontalLine (rowTop (pitch) + rowHeight, static_cast<float> (keyNameWidth),
                              static_cast<float> (width));
        g.setColour (textColour);
        // The naming puts key 60 at C3, since 60 / 12 - 2 = 3.
        g.drawText ("C" + juce::String (pitch / 12 - 2), 2, rowTop (pitch) - 4, keyNameWidth - 4, 12,
                    juce::Justification::centredLeft);
    }
    g.setColour (gridColour);
    for (int second = 0; second <= static_cast<int> (end); ++second)
        g.drawVerticalLine (static_cast<int> (x (second)), static_cast<float> (legendHeight),
                            static_cast<float> (height));

    for (const auto& [notes, colour] : { std::pair { &keys, playedColour }, std::pair { &bass, bassColour } })
        for (const auto& note : *notes)
        {
            const auto left = x (note.start);
            // Each bar is at least 2 px wide so that very short notes stay visible.
            const auto right = std::max (x (note.end), left + 2.0f);
            // Brightness runs from 0.7 times the colour at velocity 0 up to the full colour at the
            // top velocity.
            g.setColour (colour.withMultipliedBrightness (0.7f + 0.3f * note.velocity));
            g.fillRect (juce::Rectangle<float> (left, static_cast<float> (rowTop (note.pitch)) + 0.5f, right - left,
                                                static_cast<float> (rowHeight) - 1.0f));
        }

    g.setFont (juce::Font (13.0f));
    int legendX = keyNameWidth;
    for (const auto& [text, colour] :
         { std::pair { "played keys", playedColour }, std::pair { "bass line", bassColour } })
    {
        g.setColour (colour);
        g.fillRect (legendX, 8, 14, 8);
        g.setColour (textColour);
        g.drawText (text, legendX + 18, 2, 90, 20, juce::Justification::centredLeft);
        legendX += 110;
    }
    return image;
}
} // namespace fondline
