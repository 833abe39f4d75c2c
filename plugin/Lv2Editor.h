#pragma once

#include "Lv2Plugin.h"

#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <array>
#include <vector>

namespace fondline
{
/** The LV2 plug-in's editor: JUCE's LV2 editor of the MIDI effect, which
    also tells the host of every setting it changes.

    The host owns the settings' control ports (Lv2SettingPorts); a setting
    changed from inside would stay unknown to it and be undone when the host
    moves the port. On each idle call the editor compares each setting with
    the value the plug-in last read from its port and, when the setting has
    changed since the last look to a value the host does not have, writes it
    to the port as the host's own control would (with the touch gesture
    around it where the host offers one). So a choice made in the editor, or
    a state restored without port values, reaches the host.
*/
class Lv2Editor
{
public:
    /** JUCE's editor; null when JUCE's wrapper refuses the host. */
    static Lv2Editor* instantiate (const LV2UI_Descriptor& juceDescriptor, const char* pluginUri,
                                   const char* bundlePath, LV2UI_Write_Function write, LV2UI_Controller controller,
                                   LV2UI_Widget* widget, const LV2_Feature* const* features);
    ~Lv2Editor();

    void portEvent (uint32_t portIndex, uint32_t size, uint32_t format, const void* buffer);
    int idle();
    int resize (int width, int height);
    uint32_t getOptions (LV2_Options_Option* options);
    uint32_t setOptions (const LV2_Options_Option* options);

private:
    Lv2Editor (const LV2UI_Descriptor& juceDescriptor, LV2UI_Handle juceEditor, const Lv2Plugin& plugin,
               LV2UI_Write_Function write, LV2UI_Controller controller, const LV2UI_Touch* touch);

    void tellTheHostOfChangedSettings();

    template <typename Interface> const Interface* juceInterface (const char* uri) const
    {
        return juce.extension_data != nullptr ? static_cast<const Interface*> (juce.extension_data (uri)) : nullptr;
    }

    const LV2UI_Descriptor& juce;
    const LV2UI_Handle juceEditor;
    const Lv2SettingPorts& settings;
    const LV2UI_Write_Function write;
    const LV2UI_Controller controller;
    const LV2UI_Touch* const touch;
    std::array<int, Lv2SettingPorts::numSettings> settingsSeen {};
};
} // namespace fondline
