/*
 * Maps a setting's choice index to and from the host's 0..1 value: with n choices, index i is i /
 * (n - 1), and a value is rounded back to the nearest index. setValue stores that index in the
 * atomic and passes it to the handler, and JUCE's setValueNotifyingHost calls setValue, so editor
 * and restored-state changes reach the handler too.
 */
#include "SettingParameter.h"

#include <cmath>

namespace fondline
{
SettingParameter::SettingParameter (const juce::String& identifier, const juce::String& parameterName,
                                    const juce::StringArray& choiceNames, int defaultChoice, bool switchParameter,
                                    Handler onChange)
    : AudioProcessorParameterWithID ({ identifier, 1 }, parameterName), choices (choiceNames),
      defaultIndex (defaultChoice), isSwitch (switchParameter), handler (std::move (onChange)), index (defaultChoice)
{
    // With at least two choices, valueOf never divides by zero.
    jassert (choices.size() >= 2 && defaultIndex >= 0 && defaultIndex < choices.size());
}

void SettingParameter::setIndexNotifyingHost (int newIndex)
{
    // An index out of range is clamped first, e.g. 7 among five choices becomes 4, value 1.0.
    setValueNotifyingHost (valueOf (juce::jlimit (0, choices.size() - 1, newIndex)));
}

void SettingParameter::setValue (float newValue)
{
    const int choice = indexOf (newValue);
    index = choice;
    // Runs on every set, even one with an unchanged index; the handler ignores a repeated value.
    handler (choice);
}

juce::String SettingParameter::getText (float value, int maximumStringLength) const
{
    return choices[indexOf (value)].substring (0, maximumStringLength);
}

float SettingParameter::getValueForText (const juce::String& text) const
{
    const int choice = choices.indexOf (text.trim());
    // Text that names no choice gives the default instead of failing.
    return valueOf (choice >= 0 ? choice : defaultIndex);
}

int SettingParameter::indexOf (float value) const noexcept
{
    // A NaN or infinite value from a host falls to the default choice.
    if (! std::isfinite (value))
        return defaultIndex;

    const float last = static_cast<float> (choices.size() - 1);
    // With five choices last is 4: 0.6 gives 2.4, so index 2; 0.63 gives 2.52, so index 3.
    return static_cast<int> (std::lround (juce::jlimit (0.0f, 1.0f, value) * last));
}

float SettingParameter::valueOf (int choice) const noexcept
{
    return static_cast<float> (choice) / static_cast<float> (choices.size() - 1);
}
} // namespace fondline
