#pragma once

#include "OutputFile.h"

#include <juce_graphics/juce_graphics.h>

namespace fondline
{
/** Writes image as PNG into the output's temporary file, which takes the
    target's place when the run commits; false with error set when writing
    fails. */
bool writePng (OutputFile& output, const juce::Image& image, juce::String& error);
} // namespace fondline
