#pragma once

#include "OutputFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace fondline
{
/** A 32-bit float WAV file written block by block. The samples go into a
    temporary file beside the target, which replaces the target only when the
    run commits, so a failed run leaves no file, not even a partial one. Keeps
    the peak level of everything written. */
class WavOutput
{
public:
    WavOutput (const juce::File& target, double sampleRate, int numChannels);
    ~WavOutput();

    /** False, with error() saying why, when the file cannot be created. */
    bool openedOk() const noexcept { return writer != nullptr; }

    /** Appends the first numSamples of every channel. */
    bool write (const juce::AudioBuffer<float>& block, int numSamples);

    /** Finishes the file and moves it onto the target. */
    bool commit();

    /** Finishes the file but leaves the moving to the caller, for a run that
        commits several files together. */
    bool finish();
    OutputFile& file() noexcept { return output; }

    const juce::String& error() const noexcept { return problem; }
    float peak() const noexcept { return peakLevel; }
    int64_t samplesWritten() const noexcept { return written; }

    /** The line a run that wrote audio ends with: "wrote PATH: L s, real-time
        factor R, peak P dBFS", for a run that took elapsedSeconds. */
    juce::String summaryLine (double elapsedSeconds) const;

private:
    juce::File target;
    double rate;
    OutputFile output;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::FileOutputStream* stream = nullptr; ///< owned by the writer
    juce::String problem;
    float peakLevel = 0.0f;
    int64_t written = 0;
};
} // namespace fondline
