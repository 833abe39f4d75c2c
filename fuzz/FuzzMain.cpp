// One libFuzzer program per target; FONDLINE_FUZZ_TARGET names the function.

#include "FuzzTargets.h"

#include <juce_events/juce_events.h>

using namespace fondline;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const juce::ScopedJuceInitialiser_GUI juce;
    FuzzTargets::FONDLINE_FUZZ_TARGET (data, size);
    return 0;
}
