/*
 * Recomputes which names a formula field uses. Indexed names get one flag per index found in the
 * expanded text; vel, ptb, mdw and aft get a flag when the substring occurs; g and h are searched
 * for in the unexpanded text.
 */
#include "synth/formula/FormulaField.h"

#include "synth/formula/FormulaText.h"

namespace fondline
{
namespace
{
void mark (bool (&flags)[FormulaField::numIndexed], const juce::String& text, const char* name)
{
    for (int index : FormulaText::find (text, name))
        if (index >= 0)
            flags[index] = true;
}
} // namespace

void FormulaField::setOccurence()
{
    // Resets every flag first, so a name that has been removed from the text no longer counts as
    // used.
    usage = Usage();

    mark (usage.VCO, expandedText, "VCO");
    mark (usage.Y, expandedText, "Y");
    mark (usage.WAVE, expandedText, "WAVE");
    mark (usage.G, expandedText, "G");
    mark (usage.X, expandedText, "X");
    mark (usage.ENV, expandedText, "ENV");

    usage.vel = expandedText.contains ("vel");
    usage.ptb = expandedText.contains ("ptb");
    usage.mdw = expandedText.contains ("mdw");
    usage.aft = expandedText.contains ("aft");

    usage.g = FormulaText::index_of_letter_without_another_letter_before_or_after (text, 'g') >= 0;
    usage.h = FormulaText::index_of_letter_without_another_letter_before_or_after (text, 'h') >= 0;
}
} // namespace fondline
