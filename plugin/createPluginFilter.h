#pragma once

#include "midifx/MidiFxProcessor.h"

using namespace fondline;

/** The processor that createPluginFilter() created last on the calling
    thread, handed over once: the LV2 entry takes the one JUCE's LV2 wrapper
    has just created for a new instance. Null when none was created since. */
MidiFxProcessor* takeProcessorCreatedOnThisThread() noexcept;
