#pragma once

#include <juce_core/juce_core.h>

namespace fondline
{
/** Text searches of the patch compilation, and the expansion of the user
    functions g and h into a formula text.
*/
namespace FormulaText
{
/** For every occurrence of name in text, left to right: the digit after it
    minus one when that character is 1..9, else -1. */
juce::Array<int> find (const juce::String& text, const juce::String& name);

/** The position of the first occurrence of letter at or after from with no
    ASCII letter right before or after it, or -1. */
int index_of_letter_without_another_letter_before_or_after (const juce::String& text, juce::juce_wchar letter,
                                                            int from = 0);

struct Expansion
{
    juce::String text;
    bool tooLong = false; ///< the text or its expansion exceeds the length limit
};

/** Replaces every call of g (then of h) in text by the definition, its
    parameters x, y, z replaced by the call's arguments (an empty definition
    reads "1"). The text comes back unchanged when a call is not closed or a
    definition calls g or h. A text longer than maxLength characters, or one
    whose expansion would be, is not expanded and is marked tooLong. */
Expansion expandUserFunctions (const juce::String& text, const juce::String& patternG, const juce::String& patternH,
                               int maxLength);
} // namespace FormulaText
} // namespace fondline
