#pragma once

#include "midifx/MidiFxProcessor.h"
#include "tests/support/ProcessorHarness.h"

namespace fondline
{
/** The MIDI effect as a host drives it, at 44.1 kHz. */
struct MidiFxHarness : ProcessorHarness<MidiFxProcessor>
{
    MidiFxHarness() : ProcessorHarness (44100.0) {}
};
} // namespace fondline
