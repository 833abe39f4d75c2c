#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace fondline
{
/** A fixture for the commands that write audio: a temporary folder for their
    output files, removed afterwards, and the WAV files written there read
    back. */
struct OutputFolder : ::testing::Test
{
    juce::File dir = juce::File::createTempFile ("renderc");

    void SetUp() override { dir.createDirectory(); }
    void TearDown() override { dir.deleteRecursively(); }

    /** A file in the folder, quoted for a command line. */
    juce::String path (const juce::String& name) const { return dir.getChildFile (name).getFullPathName().quoted(); }

    /** A reader of the WAV file, null when it does not read. */
    std::unique_ptr<juce::AudioFormatReader> open (const juce::String& name) const
    {
        juce::WavAudioFormat wav;
        return std::unique_ptr<juce::AudioFormatReader> (
            wav.createReaderFor (new juce::FileInputStream (dir.getChildFile (name)), true));
    }

    /** Checks the format every audio-writing command writes: stereo, 32-bit float. */
    static void expectStereoFloat (const juce::AudioFormatReader& reader, double rate)
    {
        EXPECT_EQ (reader.numChannels, 2u);
        EXPECT_EQ (reader.sampleRate, rate);
        EXPECT_EQ (reader.bitsPerSample, 32u);
        EXPECT_TRUE (reader.usesFloatingPointData);
    }

    /** The peak level of both channels over length samples from start. */
    static float peakOf (juce::AudioFormatReader& reader, juce::int64 start, juce::int64 length)
    {
        float low[2] = {}, high[2] = {};
        reader.readMaxLevels (start, length, low[0], high[0], low[1], high[1]);
        return std::max ({ -low[0], high[0], -low[1], high[1] });
    }

    /** The same between two times in seconds. */
    static float peakBetween (juce::AudioFormatReader& reader, double fromSeconds, double toSeconds)
    {
        const auto start = static_cast<juce::int64> (fromSeconds * reader.sampleRate);
        return peakOf (reader, start, static_cast<juce::int64> (toSeconds * reader.sampleRate) - start);
    }
};
} // namespace fondline
