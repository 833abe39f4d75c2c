#pragma once

#include <juce_core/juce_core.h>

namespace fondline
{
/** `fondline-cli formula check|eval`: runs the formula analyser on one text,
    prints the compiled nodes or the values the formula takes. Returns the
    exit status. */
int runFormulaCommand (const juce::StringArray& args);
} // namespace fondline
