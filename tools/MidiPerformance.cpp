#include "MidiPerformance.h"

#include <algorithm>
#include <cmath>

namespace
{
uint32_t readBigEndian (const uint8_t* p, int numBytes)
{
    uint32_t value = 0;
    for (int i = 0; i < numBytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

struct TrackEvent
{
    int64_t tick;
    juce::MidiMessage message;
};

/** Walks one track chunk in file order. Returns false on a truncated or
    malformed event. */
bool readTrack (const uint8_t* data, size_t size, std::vector<TrackEvent>& events)
{
    int64_t tick = 0;
    uint8_t runningStatus = 0;
    size_t pos = 0;

    while (pos < size)
    {
        const auto delta = juce::MidiMessage::readVariableLengthValue (
            data + pos, static_cast<int> (std::min<size_t> (size - pos, 4)));
        if (delta.bytesUsed == 0)
            return false;

        pos += static_cast<size_t> (delta.bytesUsed);
        tick += delta.value;

        if (pos >= size)
            return false;

        uint8_t status = data[pos];
        size_t length = 0;
        size_t start = pos;

        if (status == 0xFF || status == 0xF0 || status == 0xF7)
        {
            size_t headerBytes = status == 0xFF ? 2 : 1;
            if (pos + headerBytes > size)
                return false;

            const auto count = juce::MidiMessage::readVariableLengthValue (
                data + pos + headerBytes, static_cast<int> (std::min<size_t> (size - pos - headerBytes, 4)));
            if (count.bytesUsed == 0 || count.value < 0)
                return false;

            const size_t payloadStart = pos + headerBytes + static_cast<size_t> (count.bytesUsed);
            if (payloadStart + static_cast<size_t> (count.value) > size)
                return false;

            pos = payloadStart + static_cast<size_t> (count.value);

            if (status == 0xFF)
            {
                events.push_back ({ tick, juce::MidiMessage (data + start, static_cast<int> (pos - start)) });
            }
            else if (status == 0xF0)
            {
                juce::HeapBlock<uint8_t> sysex (count.value + 1);
                sysex[0] = 0xF0;
                std::copy (data + payloadStart, data + pos, sysex.get() + 1);
                events.push_back ({ tick, juce::MidiMessage (sysex.get(), count.value + 1) });
            }
            runningStatus = 0;
            continue;
        }

        if (status >= 0x80)
        {
            ++pos;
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
    return static_cast<int64_t> (std::llround (seconds * sampleRate));
}

std::optional<MidiPerformance> MidiPerformance::read (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "no such file";
        return std::nullopt;
    }

    juce::MemoryBlock contents;
    if (! file.loadFileAsData (contents))
    {
        error = "cannot read the file";
        return std::nullopt;
    }

    return parse (contents.getData(), contents.getSize(), error);
}

std::optional<MidiPerformance> MidiPerformance::parse (const void* data, size_t numBytes, juce::String& error)
{
    // JUCE checks the header and the chunk structure (nothing truncated,
    // nothing left over) and finds the tempo map.
    juce::MidiFile file;
    int fileType = -1;
    {
        juce::MemoryInputStream stream (data, numBytes, false);
        if (! file.readFrom (stream, false, &fileType))
        {
            error = "not a Standard MIDI File, or truncated";
            return std::nullopt;
        }
    }

    if (fileType == 2)
    {
        error = "MIDI file type 2 is not supported (only types 0 and 1)";
        return std::nullopt;
    }

    if (file.getNumTracks() == 0)
    {
        error = "MIDI file has no tracks";
        return std::nullopt;
    }

    const short timeFormat = file.getTimeFormat();
    if ((timeFormat > 0 && (timeFormat & 0x7fff) == 0) || timeFormat == 0
        || (timeFormat < 0 && ((timeFormat & 0xff) == 0 || -(timeFormat >> 8) <= 0)))
    {
        error = "MIDI file has an invalid division";
        return std::nullopt;
    }

    MidiPerformance performance;
    performance.timeFormat = timeFormat;
    file.findAllTempoEvents (performance.tempoAndTimeSignatures);
    file.findAllTimeSigEvents (performance.tempoAndTimeSignatures);
    performance.tempoAndTimeSignatures.sort();
    performance.tempoMap = TempoMap (timeFormat, performance.tempoAndTimeSignatures);

    // Our own walk over the track chunks keeps file order on equal ticks.
    const auto* bytes = static_cast<const uint8_t*> (data);
    size_t pos = 0;
    while (pos + 8 <= numBytes && std::memcmp (bytes + pos, "MThd", 4) != 0)
        pos += 4; // JUCE accepts a RIFF wrapper before the header
    pos += 8 + readBigEndian (bytes + pos + 4, 4);

    std::vector<TrackEvent> merged;
    while (pos + 8 <= numBytes)
    {
        const size_t chunkSize = readBigEndian (bytes + pos + 4, 4);
        const bool isTrack = std::memcmp (bytes + pos, "MTrk", 4) == 0;
        pos += 8;

        std::vector<TrackEvent> track;
        if (isTrack && ! readTrack (bytes + pos, std::min (chunkSize, numBytes - pos), track))
        {
            error = "MIDI file has a truncated or malformed track";
            return std::nullopt;
        }

        merged.insert (merged.end(), track.begin(), track.end());
        pos += chunkSize;
    }

    std::stable_sort (merged.begin(), merged.end(),
                      [] (const TrackEvent& a, const TrackEvent& b) { return a.tick < b.tick; });

    for (auto& event : merged)
    {
        if (event.message.isMetaEvent())
            continue;

        const double seconds = performance.tempoMap.secondsAt (static_cast<double> (event.tick));
        if (! std::isfinite (seconds) || seconds > maxSeconds)
        {
            error = "MIDI file lasts longer than 24 hours";
            return std::nullopt;
        }

        performance.events.push_back ({ seconds, std::move (event.message) });
    }

    return performance;
}

bool writeMidiOutputTemporary (const juce::TemporaryFile& temporary, const MidiPerformance& performance,
                               const std::vector<MidiPerformance::Event>& output, juce::String& error)
{
    juce::MidiFile file;
    if (performance.timeFormat > 0)
        file.setTicksPerQuarterNote (performance.timeFormat);
    else
        file.setSmpteTimeFormat (-(performance.timeFormat >> 8), performance.timeFormat & 0xff);

    file.addTrack (performance.tempoAndTimeSignatures);

    juce::MidiMessageSequence bassLine;
    for (const auto& event : output)
    {
        juce::MidiMessage message (event.message);
        message.setTimeStamp (static_cast<double> (performance.tempoMap.nearestTick (event.seconds)));
        bassLine.addEvent (message);
    }
    file.addTrack (bassLine);

    if (! temporary.getTargetFile().getParentDirectory().isDirectory())
    {
        error = "the folder does not exist";
        return false;
    }

    juce::FileOutputStream stream (temporary.getFile());
    if (! stream.openedOk() || ! file.writeTo (stream, 1) || (stream.flush(), stream.getStatus().failed()))
    {
        error = "cannot write the file";
        return false;
    }
    return true;
}

bool writeMidiOutputFile (const juce::File& target, const MidiPerformance& performance,
                          const std::vector<MidiPerformance::Event>& output, juce::String& error)
{
    juce::TemporaryFile temporary (target);
    if (! writeMidiOutputTemporary (temporary, performance, output, error))
        return false;

    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot write the file";
        return false;
    }

    return true;
}
