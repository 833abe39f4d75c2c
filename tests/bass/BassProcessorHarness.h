#pragma once

#include "bass/BassProcessor.h"
#include "tests/support/ProcessorHarness.h"

namespace fondline
{
/** The standalone's bass processor as the application's player drives it:
    a tone, octave "-1", lowest note E0, at a device rate. */
struct BassProcessorHarness : ProcessorHarness<BassProcessor>
{
    explicit BassProcessorHarness (Tone tone, double rate = 44100.0, const juce::String& patch = {})
        : ProcessorHarness (rate, true, true, patch, tone, 0, 40, nullptr, false)
    {
    }
};
} // namespace fondline
