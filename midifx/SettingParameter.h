#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace fondline
{
/** A host parameter standing for one setting of the MIDI effect: a choice
    among named values ("octave", "lowest note", "do not release").

    Whoever sets it (the host's automation, the editor, a restored state)
    hands the chosen index to the processor's handler, which turns a change
    into a request of the pending-change protocol. Setting it takes no lock
    and allocates nothing, so a host may set it on its audio thread. A value
    outside 0..1, or not a number at all, falls to the nearest choice or to
    the default.
*/
class SettingParameter final : public juce::AudioProcessorParameterWithID
{
public:
    using Handler = std::function<void (int index)>;

    SettingParameter (const juce::String& identifier, const juce::String& parameterName,
                      const juce::StringArray& choices, int defaultIndex, bool isSwitch, Handler handler);

    int getIndex() const noexcept { return index.load(); }

    /** Sets the choice as a user would (editor, restored state): the host
        hears of the change, and the handler receives it. */
    void setIndexNotifyingHost (int newIndex);

    float getValue() const override { return valueOf (index.load()); }
    void setValue (float newValue) override;
    float getDefaultValue() const override { return valueOf (defaultIndex); }
    int getNumSteps() const override { return choices.size(); }
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return isSwitch; }
    juce::String getText (float value, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    juce::StringArray getAllValueStrings() const override { return choices; }

    const juce::StringArray choices;

private:
    int indexOf (float value) const noexcept;
    float valueOf (int choice) const noexcept;

    const int defaultIndex;
    const bool isSwitch;
    const Handler handler;
    std::atomic<int> index;
};
} // namespace fondline
