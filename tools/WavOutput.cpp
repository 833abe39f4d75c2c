/*
 * Writes audio into a temporary file through JUCE's WAV writer, which takes ownership of the
 * stream. write() tracks the peak and the sample count. finish() flushes and drops the writer, and
 * commit() then moves the temporary onto the target. After any failure the writer is null, so
 * later calls return false while error() keeps the reason.
 */
#include "WavOutput.h"

#include <cmath>

namespace fondline
{
WavOutput::WavOutput (const juce::File& targetFile, double sampleRate, int numChannels)
    : target (targetFile), rate (sampleRate), output (targetFile)
{
    if (! target.getParentDirectory().isDirectory())
    {
        problem = "the folder does not exist";
        return;
    }

    // A large buffer: a long render reaches the system in few writes.
    constexpr size_t bufferBytes = 1 << 20;
    // The unique_ptr keeps ownership until a writer exists, so the stream is deleted if creation
    // fails.
    auto file = std::make_unique<juce::FileOutputStream> (output.getTemporary(), bufferBytes);
    if (! file->openedOk())
    {
        problem = "cannot write the file";
        return;
    }

    // The WAV writer stores 32-bit samples as IEEE floats.
    juce::WavAudioFormat format;
    writer.reset (format.createWriterFor (file.get(), sampleRate, static_cast<unsigned int> (numChannels), 32, {}, 0));
    if (writer != nullptr)
        stream = file.release(); // the writer owns it now
    else
        problem = "cannot write a WAV file at this rate";
}

WavOutput::~WavOutput() = default;

bool WavOutput::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    if (writer == nullptr)
        return false;

    // The peak covers the block even when writing it then fails.
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        peakLevel = std::max (peakLevel, block.getMagnitude (channel, 0, numSamples));

    if (! writer->writeFromAudioSampleBuffer (block, 0, numSamples))
    {
        problem = "cannot write the file";
        // Dropping the writer also deletes the stream it owns, so the raw pointer is cleared with
        // it.
        writer.reset();
        stream = nullptr;
        return false;
    }

    written += numSamples;
    return true;
}

bool WavOutput::finish()
{
    if (writer == nullptr)
        return false;

    // The header with the final sizes, then everything onto the disk.
    const bool flushed = writer->flush() && (stream->flush(), stream->getStatus().wasOk());
    // Deleting the writer deletes the stream too.
    writer.reset();
    stream = nullptr;

    if (! flushed)
        problem = "cannot write the file";
    return flushed;
}

bool WavOutput::commit()
{
    // The target is replaced only when finishing succeeded; either failure leaves its reason in
    // problem.
    return finish() && output.commit (problem);
}

juce::String WavOutput::summaryLine (double elapsedSeconds) const
{
    // For example, 96000 samples at 48000 Hz gives "2.000 s". A peak of 0.5 gives "-6.0" dBFS, and
    // 0.5 s spent on it gives a real-time factor of "0.2500".
    const double length = static_cast<double> (written) / rate;
    const juce::String peakText = peakLevel > 0.0f
                                      ? juce::String (20.0 * std::log10 (static_cast<double> (peakLevel)), 1)
                                      : juce::String ("-inf");
    return "wrote " + target.getFullPathName() + ": " + juce::String (length, 3) + " s, real-time factor "
           + juce::String (length > 0.0 ? elapsedSeconds / length : 0.0, 4) + ", peak " + peakText + " dBFS";
}
} // namespace fondline
