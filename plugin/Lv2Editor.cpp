/*
 * Wraps JUCE's LV2 editor for the MIDI effect. instantiate finds the plug-in through the host's
 * instance access, hands JUCE a feature list whose instance access points at JUCE's own instance,
 * and keeps JUCE's descriptor and handle. Port events, idle, resize and options are then forwarded
 * to them. Before each forwarded idle, the editor compares the setting choices with what it last
 * saw and writes changed ones the host lacks to their control ports.
 */
#include "Lv2Editor.h"

#include <lv2/instance-access/instance-access.h>

#include <cstring>

namespace fondline
{
namespace
{
// Scans the null-terminated feature array, and the first entry with the URI wins. A null array
// gives null.
const void* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;
    return nullptr;
}
} // namespace

Lv2Editor* Lv2Editor::instantiate (const LV2UI_Descriptor& juceDescriptor, const char* pluginUri,
                                   const char* bundlePath, LV2UI_Write_Function write, LV2UI_Controller controller,
                                   LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    // Without instance access the settings cannot be reached, so the editor refuses the host.
    const auto* plugin = static_cast<const Lv2Plugin*> (findFeature (features, LV2_INSTANCE_ACCESS_URI));
    if (plugin == nullptr)
        return nullptr;

    // JUCE's editor reaches its own instance through the instance access.
    const LV2_Feature juceInstanceAccess { LV2_INSTANCE_ACCESS_URI, plugin->getJuceInstance() };
    // The list copies the host's features and replaces only the instance-access entry. features is
    // not null here, since the instance access was found in it.
    std::vector<const LV2_Feature*> juceFeatures;
    for (auto* const* feature = features; *feature != nullptr; ++feature)
        juceFeatures.push_back (std::strcmp ((*feature)->URI, LV2_INSTANCE_ACCESS_URI) == 0 ? &juceInstanceAccess
                                                                                            : *feature);
    // LV2 feature arrays end with a null entry.
    juceFeatures.push_back (nullptr);

    auto* juceEditor = juceDescriptor.instantiate (&juceDescriptor, pluginUri, bundlePath, write, controller, widget,
                                                   juceFeatures.data());
    // JUCE made no editor, so there is nothing to clean up.
    if (juceEditor == nullptr)
        return nullptr;

    // The touch feature is optional; touch is null when the host lacks it.
    return new Lv2Editor (juceDescriptor, juceEditor, *plugin, write, controller,
                          static_cast<const LV2UI_Touch*> (findFeature (features, LV2_UI__touch)));
}

Lv2Editor::Lv2Editor (const LV2UI_Descriptor& juceDescriptor, LV2UI_Handle editor, const Lv2Plugin& plugin,
                      LV2UI_Write_Function writeFunction, LV2UI_Controller hostController, const LV2UI_Touch* hostTouch)
    : juce (juceDescriptor), juceEditor (editor), settings (plugin.getSettingPorts()), write (writeFunction),
      controller (hostController), touch (hostTouch)
{
    // What the host has: a setting that differs from it (a state restored
    // without port values) is written at the first idle call.
    for (int setting = 0; setting < Lv2SettingPorts::numSettings; ++setting)
        settingsSeen[static_cast<size_t> (setting)] =
            settings.hostChoice (static_cast<Lv2SettingPorts::Setting> (setting));
}

Lv2Editor::~Lv2Editor()
{
    // JUCE's handle goes back to JUCE's own cleanup.
    juce.cleanup (juceEditor);
}

void Lv2Editor::portEvent (uint32_t portIndex, uint32_t size, uint32_t format, const void* buffer)
{
    // port_event is optional in an LV2 UI descriptor.
    if (juce.port_event != nullptr)
        juce.port_event (juceEditor, portIndex, size, format, buffer);
}

int Lv2Editor::idle()
{
    tellTheHostOfChangedSettings();
    const auto* juceIdle = juceInterface<LV2UI_Idle_Interface> (LV2_UI__idleInterface);
    // An idle result of 0 tells the host that the UI is still open; it is used when JUCE has no
    // idle interface.
    return juceIdle != nullptr ? juceIdle->idle (juceEditor) : 0;
}

void Lv2Editor::tellTheHostOfChangedSettings()
{
    // Suppose seen is 2, the host's port is at 2 and the editor picks 3. Choice 3 differs from
    // seen, so it becomes seen; it also differs from the host's 2, so port firstPortIndex +
    // setting receives portValue (setting, 3). The next idle finds 3 == seen and writes nothing.
    for (int setting = 0; setting < Lv2SettingPorts::numSettings; ++setting)
    {
        const auto which = static_cast<Lv2SettingPorts::Setting> (setting);
        const int choice = settings.choice (which);
        auto& seen = settingsSeen[static_cast<size_t> (setting)];
        if (choice == seen)
            continue;
        // seen is updated before the host check, so each change is written at most once, even when
        // write is null.
        seen = choice;

        // A setting that follows the host's port is already the host's.
        if (choice == settings.hostChoice (which) || write == nullptr)
            continue;

        const auto portIndex = Lv2SettingPorts::firstPortIndex + static_cast<uint32_t> (setting);
        const float value = Lv2SettingPorts::portValue (which, choice);
        // The begin and end touch around the write mark it as a gesture for hosts that record
        // automation.
        if (touch != nullptr)
            touch->touch (touch->handle, portIndex, true);
        // Format 0 marks the buffer as one float control value.
        write (controller, portIndex, sizeof (float), 0, &value);
        if (touch != nullptr)
            touch->touch (touch->handle, portIndex, false);
    }
}

int Lv2Editor::resize (int width, int height)
{
    const auto* juceResize = juceInterface<LV2UI_Resize> (LV2_UI__resize);
    // A non-zero result reports that JUCE offers no resize interface.
    return juceResize != nullptr ? juceResize->ui_resize (juceEditor, width, height) : 1;
}

uint32_t Lv2Editor::getOptions (LV2_Options_Option* options)
{
    const auto* juceOptions = juceInterface<LV2_Options_Interface> (LV2_OPTIONS__interface);
    // LV2_OPTIONS_ERR_UNKNOWN is returned when JUCE offers no options interface.
    return juceOptions != nullptr ? juceOptions->get (juceEditor, options)
                                  : static_cast<uint32_t> (LV2_OPTIONS_ERR_UNKNOWN);
}

uint32_t Lv2Editor::setOptions (const LV2_Options_Option* options)
{
    const auto* juceOptions = juceInterface<LV2_Options_Interface> (LV2_OPTIONS__interface);
    return juceOptions != nullptr ? juceOptions->set (juceEditor, options)
                                  : static_cast<uint32_t> (LV2_OPTIONS_ERR_UNKNOWN);
}
} // namespace fondline
