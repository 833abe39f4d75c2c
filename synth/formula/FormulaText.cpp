/*
 * Expands calls of the one-letter user functions g and h in a formula text by plain text
 * substitution, and provides the letter and digit searches the patch compilation uses.
 * expandUserFunctions runs expandLetter for g and then for h on one working copy. expandLetter
 * finds each standalone letter, collects its parenthesised arguments with collectArguments, builds
 * the body with substituteArguments and splices it in, checking the maxLength budget before each
 * growth. Any outcome other than done puts the input text back, and only the length case sets
 * tooLong.
 */
#include "synth/formula/FormulaText.h"

namespace fondline
{
namespace
{
// How the expansion of one letter ended; abandoned and tooLong both make expandUserFunctions hand
// back the input text, and they differ only in the tooLong flag.
enum class Outcome
{
    done,
    abandoned,
    tooLong
};

// Only ASCII letters count as neighbours, so a letter beside a digit, an underscore or a non-ASCII
// letter is still a standalone call.
bool isAsciiLetter (juce::juce_wchar c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int countOf (const juce::String& text, const char* what)
{
    int count = 0;
    // The search resumes one past each hit; for the one-character needles used here this is the
    // plain count, e.g. "x*x+1" holds 2.
    for (int at = text.indexOf (what); at >= 0; at = text.indexOf (at + 1, what))
        ++count;
    return count;
}

/** The arguments of the call whose '(' is at open: split at commas of depth
    0, ended by the ')' of depth 0. False when the text ends first. */
bool collectArguments (const juce::String& text, int open, juce::StringArray& arguments, int& close)
{
    // Parentheses inside an argument raise depth, so their commas do not split. For "g(a,(b,c))"
    // with open 1 the arguments are "a" and "(b,c)" and close is 9. "g()" yields one empty
    // argument, and arguments are not trimmed.
    int depth = 0;
    int start = open + 1;
    // p and i advance together, so i is always the index of the character just read.
    auto p = text.getCharPointer() + start;
    for (int i = start; ! p.isEmpty(); ++i)
    {
        const auto c = p.getAndAdvance();
        if (c == '(')
        {
            ++depth;
        }
        else if (c == ')')
        {
            if (depth == 0)
            {
                arguments.add (text.substring (start, i));
                close = i;
                return true;
            }
            --depth;
        }
        else if (c == ',' && depth == 0)
        {
            arguments.add (text.substring (start, i));
            start = i + 1;
        }
    }
    return false;
}

/** The definition with its parameters x, y, z replaced by the arguments; the
    x of max survives the replacement of x. */
Outcome substituteArguments (const juce::String& definition, const juce::StringArray& arguments, int maxLength,
                             juce::String& body)
{
    static const char* const variable_symbols[] = { "x", "y", "z" };

    // A call of an empty definition expands to "1".
    body = definition.isEmpty() ? juce::String ("1") : definition;
    // Arguments past the third are dropped; a call without parentheses has none, so its body is
    // the definition as written.
    const int count = juce::jmin (arguments.size(), 3);
    for (int k = 0; k < count; ++k)
    {
        // max is masked while x is replaced, because its x is not the parameter.
        if (k == 0)
            body = body.replace ("max", "maksimum");

        // Predicts the new length before replacing: occurrences times (argument length - 1), in 64
        // bits so a large product cannot overflow. For body "x*x+1" (5 characters) and argument
        // "a+b", the growth is 2 * 2 = 4, giving 9 characters. An empty argument gives negative
        // growth.
        const auto grown = static_cast<juce::int64> (countOf (body, variable_symbols[k])) * (arguments[k].length() - 1);
        if (body.length() + grown > maxLength)
            return Outcome::tooLong;

        body = body.replace (variable_symbols[k], arguments[k]);
        if (k == 0)
            body = body.replace ("maksimum", "max");
    }
    return body.length() > maxLength ? Outcome::tooLong : Outcome::done;
}

/** Expands every call of one letter. */
Outcome expandLetter (juce::String& text, juce::juce_wchar letter, const juce::String& definition, int maxLength)
{
    using FormulaText::index_of_letter_without_another_letter_before_or_after;

    // Nothing before a replaced call, and nothing in the definition, is a
    // call, so each search goes on right after the last replacement.
    for (int from = 0;;)
    {
        const int at = index_of_letter_without_another_letter_before_or_after (text, letter, from);
        if (at < 0)
            return Outcome::done;

        // Blanks may separate the letter from its '(', so "g (2)" is a call.
        int next = at + 1;
        while (text[next] == ' ')
            ++next;

        juce::StringArray arguments;
        // Without parentheses the call is the letter alone, so end stays at.
        int end = at; // last character of the call
        if (text[next] == '(' && ! collectArguments (text, next, arguments, end))
            return Outcome::abandoned;

        juce::String body;
        if (substituteArguments (definition, arguments, maxLength, body) == Outcome::tooLong)
            return Outcome::tooLong;

        // Checked after substitution, so a g or h in the arguments, as well as in the definition,
        // abandons the expansion.
        if (index_of_letter_without_another_letter_before_or_after (body, 'g') >= 0
            || index_of_letter_without_another_letter_before_or_after (body, 'h') >= 0)
            return Outcome::abandoned;

        // The length after splicing: the call's end + 1 - at characters are removed and the body
        // is added.
        if (text.length() - (end + 1 - at) + body.length() > maxLength)
            return Outcome::tooLong;

        text = text.substring (0, at) + body + text.substring (end + 1);
        from = at + body.length();
    }
}
} // namespace

juce::Array<int> FormulaText::find (const juce::String& text, const juce::String& name)
{
    juce::Array<int> found;
    if (name.isEmpty())
        return found;

    // The search resumes after the whole match, so matches never overlap. text[] at the end gives
    // 0, which maps to -1, e.g. find ("SLD1 SLD", "SLD") gives {0, -1}. An empty name finds
    // nothing.
    for (int at = text.indexOf (name); at >= 0; at = text.indexOf (at + name.length(), name))
    {
        const auto next = text[at + name.length()];
        found.add (next >= '1' && next <= '9' ? static_cast<int> (next - '1') : -1);
    }
    return found;
}

int FormulaText::index_of_letter_without_another_letter_before_or_after (const juce::String& text,
                                                                         juce::juce_wchar letter, int from)
{
    if (from < 0)
        from = 0;

    // The scan always starts at 0 so that before holds the real preceding character even when from
    // is past it; after getAndAdvance, *p is the next character, or 0 at the end.
    auto p = text.getCharPointer();
    juce::juce_wchar before = 0;
    for (int i = 0; ! p.isEmpty(); ++i)
    {
        const auto c = p.getAndAdvance();
        // In "max(x, 2)" the letter x at index 1 is skipped because 'a' precedes it, and index 4
        // is returned.
        if (i >= from && c == letter && ! isAsciiLetter (before) && ! isAsciiLetter (*p))
            return i;
        before = c;
    }
    return -1;
}

FormulaText::Expansion FormulaText::expandUserFunctions (const juce::String& text, const juce::String& patternG,
                                                         const juce::String& patternH, int maxLength)
{
    // An over-long input is refused before any expansion.
    Expansion expansion { text, text.length() > maxLength };
    if (expansion.tooLong)
        return expansion;

    // g is expanded before h, so h's arguments can no longer hold a g.
    for (const auto& [letter, definition] : { std::pair<char, const juce::String&> { 'g', patternG },
                                              std::pair<char, const juce::String&> { 'h', patternH } })
    {
        const auto outcome =
            expandLetter (expansion.text, static_cast<juce::juce_wchar> (letter), definition, maxLength);
        if (outcome != Outcome::done)
        {
            // The text may already be partly expanded, so the input is restored whole.
            expansion.text = text;
            expansion.tooLong = outcome == Outcome::tooLong;
            return expansion;
        }
    }
    return expansion;
}
} // namespace fondline
