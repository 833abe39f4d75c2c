/*
 * Links the three setting control ports to the processor's parameters. The constructor seeds
 * lastPortValues with the port value of each parameter's current choice, and followTheHost, run
 * once per block, sets a parameter only when the host's port value departs from the one seen
 * before. portValue and choiceOf convert between a choice index and the float a port carries;
 * parameter picks the processor's parameter for each setting.
 */
#include "Lv2SettingPorts.h"

#include "engine/BassPitch.h"

#include <cmath>

namespace fondline
{
Lv2SettingPorts::Lv2SettingPorts (MidiFxProcessor& processorToFollowThePorts) : processor (processorToFollowThePorts)
{
    // A host starts each port at its default (the Turtle's lv2:default),
    // which is the processor's starting choice.
    for (int setting = 0; setting < numSettings; ++setting)
    {
        const auto which = static_cast<Setting> (setting);
        // Seeding with the current choice's value means the first block, whose ports hold their
        // defaults, finds nothing changed and leaves the parameters alone.
        lastPortValues[static_cast<size_t> (setting)] = portValue (which, choice (which));
    }
}

bool Lv2SettingPorts::isSettingPort (uint32_t portIndex) noexcept
{
    return portIndex >= firstPortIndex && portIndex < firstPortIndex + numSettings;
}

void Lv2SettingPorts::connect (uint32_t portIndex, const float* data) noexcept
{
    if (isSettingPort (portIndex))
        ports[portIndex - firstPortIndex] = data;
}

void Lv2SettingPorts::followTheHost() noexcept
{
    for (int setting = 0; setting < numSettings; ++setting)
    {
        const auto* port = ports[static_cast<size_t> (setting)];
        // An unconnected port or a NaN value is skipped and leaves the last value as it was.
        if (port == nullptr || std::isnan (*port))
            continue;

        const float value = *port;
        auto& last = lastPortValues[static_cast<size_t> (setting)];
        // Comparing with the last port value rather than the current choice lets a choice made in
        // the editor or by restored state stand until the host moves the port.
        if (value == last.load())
            continue;
        last = value;

        const auto which = static_cast<Setting> (setting);
        const int chosen = choiceOf (which, value);
        // The parameter is set, and the host notified, only when the port's choice differs from
        // the current one.
        if (chosen != choice (which))
            parameter (which).setIndexNotifyingHost (chosen);
    }
}

int Lv2SettingPorts::choice (Setting setting) const noexcept
{
    return parameter (setting).getIndex();
}

int Lv2SettingPorts::hostChoice (Setting setting) const noexcept
{
    return choiceOf (setting, lastPortValues[static_cast<size_t> (setting)].load());
}

float Lv2SettingPorts::portValue (Setting setting, int choice) noexcept
{
    switch (setting)
    {
        case octave:
            // Choice 0 is -1 and choice 4 is -5.
            return static_cast<float> (-1 - choice);
        case lowestNote:
            return static_cast<float> (BassPitch::minLowestNote + choice);
        case doNotRelease:
        case numSettings:
            break;
    }
    // doNotRelease, and numSettings, which no caller should pass, fall through to the toggle: 1.0
    // for any non-zero choice.
    return choice != 0 ? 1.0f : 0.0f;
}

int Lv2SettingPorts::choiceOf (Setting setting, float value) noexcept
{
    const auto nearest = [value] (float first, int numChoices, float step)
    {
        // Clamping to ±1000 keeps infinities out of lround. For octave, -3 gives (-3 + 1) * -1 =
        // 2, choice 2, and portValue turns 2 back into -3; -7 gives 6, clamped to choice 4.
        const auto index = std::lround ((juce::jlimit (-1000.0f, 1000.0f, value) - first) * step);
        return juce::jlimit (0, numChoices - 1, static_cast<int> (index));
    };

    switch (setting)
    {
        case octave:
            return nearest (-1.0f, 5, -1.0f);
        case lowestNote:
            // lowestNote counts up from minLowestNote in steps of 1, so minLowestNote + 3 is
            // choice 3.
            return nearest (static_cast<float> (BassPitch::minLowestNote),
                            BassPitch::maxLowestNote - BassPitch::minLowestNote + 1, 1.0f);
        case doNotRelease:
        case numSettings:
            break;
    }
    // A toggle: above zero is on.
    return value > 0.0f ? 1 : 0;
}

SettingParameter& Lv2SettingPorts::parameter (Setting setting) const noexcept
{
    switch (setting)
    {
        case octave:
            return processor.getOctaveParameter();
        case lowestNote:
            return processor.getLowestNoteParameter();
        case doNotRelease:
        case numSettings:
            break;
    }
    // doNotRelease and numSettings both land on the doNotRelease parameter.
    return processor.getDoNotReleaseParameter();
}
} // namespace fondline
