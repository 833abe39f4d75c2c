/*
 * Turns the bytes of a Standard MIDI File into a performance and writes generated events back as a
 * MIDI file. parse checks the header, walks each MTrk chunk with readTrack into one list of
 * absolute-tick events, and stable-sorts that list by tick. It then builds the tempo map from the
 * tempo and time-signature meta events, and only after that converts every other event to seconds
 * through the map. writeMidiOutput uses the same division and tempo map in reverse, turning
 * seconds back into ticks.
 */
#include "MidiPerformance.h"

#include "InputFile.h"
#include "SoundingNotes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fondline
{
namespace
{
// Reads numBytes bytes, most significant first: the bytes 0x01 0xE0 give 480. At most 4 bytes fit
// the result.
uint32_t readBigEndian (const uint8_t* p, int numBytes)
{
    uint32_t value = 0;
    for (int i = 0; i < numBytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

/** SMPTE divisions: 24, 25, 29 (30 drop-frame) or 30 frames per second, and
    at least one tick per frame. */
bool isSmpteDivision (short division)
{
    // A negative division holds minus the frame rate in its high byte and ticks per frame in its
    // low byte: -6360 shifts to -25, so 25 frames per second, and -6360 & 0xff is 40 ticks per
    // frame.
    const int framesPerSecond = -(division >> 8);
    return (framesPerSecond == 24 || framesPerSecond == 25 || framesPerSecond == 29 || framesPerSecond == 30)
           && (division & 0xff) != 0;
}

// An event with its tick counted from the start of its own track, so that events of all tracks can
// be merged on one time line.
struct TrackEvent
{
    int64_t tick;
    juce::MidiMessage message;
};

/** Walks one track chunk in file order. Returns false on a truncated or
    malformed event, with the reason in error when there is more to say. */
bool readTrack (const uint8_t* data, size_t size, std::vector<TrackEvent>& events, juce::String& error)
{
    int64_t tick = 0;
    uint8_t runningStatus = 0;
    size_t pos = 0;

    while (pos < size)
    {
        // A delta time takes at most 4 bytes and never more than the chunk has left; a bytesUsed
        // of 0 means it could not be read.
        const auto delta = juce::MidiMessage::readVariableLengthValue (
            data + pos, static_cast<int> (std::min<size_t> (size - pos, 4)));
        if (delta.bytesUsed == 0)
            return false;

        pos += static_cast<size_t> (delta.bytesUsed);
        // Ticks are summed in 64 bits, so a long track of large deltas cannot overflow.
        tick += delta.value;

        // A delta time at the end of the chunk with no event after it is malformed.
        if (pos >= size)
            return false;

        uint8_t status = data[pos];
        size_t length = 0;
        size_t start = pos;

        if (status == 0xFF || status == 0xF0 || status == 0xF7)
        {
            // Meta events carry a type byte after 0xFF and before their length; system-exclusive
            // events go straight to the length.
            size_t headerBytes = status == 0xFF ? 2 : 1;
            if (pos + headerBytes > size)
                return false;

            const auto count = juce::MidiMessage::readVariableLengthValue (
                data + pos + headerBytes, static_cast<int> (std::min<size_t> (size - pos - headerBytes, 4)));
            if (count.bytesUsed == 0 || count.value < 0)
                return false;

            const size_t payloadStart = pos + headerBytes + static_cast<size_t> (count.bytesUsed);
            // The payload must end inside the chunk, or the event is truncated.
            if (payloadStart + static_cast<size_t> (count.value) > size)
                return false;

            pos = payloadStart + static_cast<size_t> (count.value);

            if (status == 0xFF)
            {
                const uint8_t type = data[start + 1];
                // A tempo must be a 3-byte nonzero value; either failure is refused with a reason
                // of its own.
                if (type == 0x51 && (count.value != 3 || readBigEndian (data + payloadStart, 3) == 0))
                {
                    error = count.value != 3
                                ? "MIDI file has a tempo event of " + juce::String (count.value) + " bytes (3 expected)"
                                : "MIDI file has a tempo of 0";
                    return false;
                }
                events.push_back ({ tick, juce::MidiMessage (data + start, static_cast<int> (pos - start)) });
            }
            else if (status == 0xF0)
            {
                // The file stores 0xF0 apart from the payload that follows its length, so the
                // message is rebuilt with 0xF0 in front. An 0xF7 event matches neither branch, so
                // only its bytes are skipped.
                juce::HeapBlock<uint8_t> sysex (count.value + 1);
                sysex[0] = 0xF0;
                std::copy (data + payloadStart, data + pos, sysex.get() + 1);
                events.push_back ({ tick, juce::MidiMessage (sysex.get(), count.value + 1) });
            }
            // Meta and system-exclusive events cancel running status, so a data byte right after
            // one fails.
            runningStatus = 0;
            continue;
        }

        if (status >= 0x80)
        {
            ++pos;
            // Only channel statuses (0x80 to 0xEF) start a running status; a system status clears
            // it.
            runningStatus = status < 0xF0 ? status : 0;
        }
        else if (runningStatus != 0)
        {
            status = runningStatus;
        }
        else
        {
            return false; // a data byte with no status to run on
        }

        // Counts the data bytes: a total length of 3 for 0x90 leaves 2, and a total length of 2
        // for 0xC0 leaves 1.
        length = static_cast<size_t> (juce::MidiMessage::getMessageLengthFromFirstByte (status)) - 1;
        if (pos + length > size)
            return false;

        uint8_t bytes[3] = { status, 0, 0 };
        for (size_t i = 0; i < length; ++i)
        {
            if (data[pos + i] >= 0x80)
                return false;
            bytes[1 + i] = data[pos + i];
        }
        pos += length;

        events.push_back ({ tick, juce::MidiMessage (bytes, static_cast<int> (length + 1)) });
    }

    return true;
}
} // namespace

int64_t MidiPerformance::samplePosition (double seconds, double sampleRate)
{
    // 0.25 s at 44100 Hz gives 11025; llround takes 0.5 to 1 and -0.5 to -1.
    return static_cast<int64_t> (std::llround (seconds * sampleRate));
}

std::optional<MidiPerformance> MidiPerformance::read (const juce::File& file, juce::String& error)
{
    juce::MemoryBlock contents;
    if (! readInputFile (file, maxInputFileBytes, contents, error))
        return std::nullopt;

    return parse (contents.getData(), contents.getSize(), error);
}

std::optional<MidiPerformance> MidiPerformance::parse (const void* data, size_t numBytes, juce::String& error)
{
    const auto* bytes = static_cast<const uint8_t*> (data);
    auto fail = [&error] (const juce::String& reason) -> std::optional<MidiPerformance>
    {
        error = reason;
        return std::nullopt;
    };

    // A RIFF wrapper may come before the header.
    size_t pos = 0;
    // Looks for MThd every 4 bytes from offset 4 up to byte 36; in an RMID file it sits at offset
    // 20. pos never passes numBytes, so the subtraction below cannot wrap.
    if (numBytes >= 4 && std::memcmp (bytes, "RIFF", 4) == 0)
        for (pos = 4; pos + 4 <= std::min<size_t> (numBytes, 36) && std::memcmp (bytes + pos, "MThd", 4) != 0;)
            pos += 4;

    if (numBytes - pos < 8 || std::memcmp (bytes + pos, "MThd", 4) != 0)
        return fail ("not a Standard MIDI File");

    // A header longer than 6 bytes is allowed; its extra bytes are skipped when the first chunk is
    // sought.
    const size_t headerLength = readBigEndian (bytes + pos + 4, 4);
    if (headerLength < 6)
        return fail ("MIDI file header is shorter than 6 bytes");
    // Compared by subtraction so that a huge headerLength cannot wrap pos + 8 + headerLength.
    if (headerLength > numBytes - pos - 8)
        return fail ("MIDI file is truncated in its header");

    const auto fileType = readBigEndian (bytes + pos + 8, 2);
    const auto numTracks = readBigEndian (bytes + pos + 10, 2);
    // Read as a signed short: a positive value is ticks per quarter note and a negative one an
    // SMPTE rate.
    const auto division = static_cast<short> (readBigEndian (bytes + pos + 12, 2));

    if (fileType == 2)
        return fail ("MIDI file type 2 is not supported (only types 0 and 1)");
    if (fileType > 2)
        return fail ("MIDI file has an unknown type " + juce::String (fileType));
    if (numTracks == 0)
        return fail ("MIDI file has no tracks");
    if (fileType == 0 && numTracks != 1)
        return fail ("MIDI file of type 0 has " + juce::String (numTracks) + " tracks");

    if (division >= 0 ? division == 0 : ! isSmpteDivision (division))
        return fail ("MIDI file has an invalid division");

    // The tracks in file order; chunks of other kinds are passed over, and
    // so is anything after the last track.
    std::vector<TrackEvent> merged;
    pos += 8 + headerLength;
    // found counts only MTrk chunks, so other chunks do not use up numTracks, and the loop stops
    // after the last track whatever follows.
    for (uint32_t found = 0; found < numTracks;)
    {
        if (numBytes - pos < 8)
            return fail ("MIDI file is truncated: it ends before its last track");

        const size_t chunkSize = readBigEndian (bytes + pos + 4, 4);
        if (chunkSize > numBytes - pos - 8)
            return fail ("MIDI file has a truncated or malformed track");

        if (std::memcmp (bytes + pos, "MTrk", 4) == 0)
        {
            juce::String reason;
            if (! readTrack (bytes + pos + 8, chunkSize, merged, reason))
                return fail (reason.isNotEmpty() ? reason : "MIDI file has a truncated or malformed track");
            ++found;
        }
        pos += 8 + chunkSize;
    }

    // Sorting before both passes below means tempo events enter the sequence in tick order and
    // channel events enter events in time order.
    std::stable_sort (merged.begin(), merged.end(),
                      [] (const TrackEvent& a, const TrackEvent& b) { return a.tick < b.tick; });

    MidiPerformance performance;
    performance.timeFormat = division;
    for (const auto& event : merged)
        if (event.message.isTempoMetaEvent() || event.message.isTimeSignatureMetaEvent())
            performance.tempoAndTimeSignatures.addEvent (event.message, static_cast<double> (event.tick));
    performance.tempoMap = TempoMap (division, performance.tempoAndTimeSignatures);

    for (auto& event : merged)
    {
        if (event.message.isMetaEvent())
            continue;

        const double seconds = performance.tempoMap.secondsAt (static_cast<double> (event.tick));
        // A time that is not finite or that passes maxSeconds refuses the whole file.
        if (! std::isfinite (seconds) || seconds > maxSeconds)
            return fail ("MIDI file lasts longer than 24 hours");

        performance.events.push_back ({ seconds, std::move (event.message) });
    }

    return performance;
}

bool writeMidiOutput (OutputFile& output, const MidiPerformance& performance,
                      const std::vector<MidiPerformance::Event>& events, juce::String& error)
{
    juce::MidiFile file;
    // A positive timeFormat is ticks per quarter note; a negative one is split, as in
    // isSmpteDivision, into frames per second and ticks per frame.
    if (performance.timeFormat > 0)
        file.setTicksPerQuarterNote (performance.timeFormat);
    else
        file.setSmpteTimeFormat (-(performance.timeFormat >> 8), performance.timeFormat & 0xff);

    file.addTrack (performance.tempoAndTimeSignatures);

    juce::MidiMessageSequence bassLine;
    SoundingNotes sounding;
    // end starts at the last played event and moves to any later generated event, so the closing
    // note-offs never come before the bass line's own events.
    double end = performance.events.empty() ? 0.0 : performance.events.back().seconds;
    for (const auto& event : events)
    {
        juce::MidiMessage message (event.message);
        // Times become ticks through the same tempo map that read them, so the tempo events in
        // track 0 still fit track 1.
        message.setTimeStamp (static_cast<double> (performance.tempoMap.nearestTick (event.seconds)));
        bassLine.addEvent (message);
        sounding.hear (event.message);
        end = std::max (end, event.seconds);
    }

    // A note still sounding when the performance ends (a bass kept by "do
    // not release", a key never released) ends there.
    for (auto noteOff : sounding.noteOffs())
    {
        noteOff.setTimeStamp (static_cast<double> (performance.tempoMap.nearestTick (end)));
        bassLine.addEvent (noteOff);
    }
    file.addTrack (bassLine);

    // Checked first so that a missing folder gets its own reason rather than the generic write
    // failure.
    if (! output.getTarget().getParentDirectory().isDirectory())
    {
        error = "the folder does not exist";
        return false;
    }

    juce::FileOutputStream stream (output.getTemporary());
    // Written as type 1. flush runs before the status is read, so a write error that only shows on
    // flushing still fails.
    if (! stream.openedOk() || ! file.writeTo (stream, 1) || (stream.flush(), stream.getStatus().failed()))
    {
        error = "cannot write the file";
        return false;
    }
    return true;
}
} // namespace fondline
