#pragma once

#include "Lv2SettingPorts.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

namespace fondline
{
/** One instance of the LV2 plug-in: JUCE's LV2 instance of the MIDI effect,
    seen by the host through the ports this bundle's Turtle declares.

    JUCE's wrapper offers the settings as parameters set by messages, which
    many hosts neither show with their names nor automate, and it never tells
    the host a value it did not set. Here the settings are control ports
    (Lv2SettingPorts) instead, and the parameter messages JUCE's wrapper writes
    to the output are dropped. JUCE's latency port is left unconnected: the
    effect has no latency. Port indices:

    | index | symbol | JUCE's port |
    |---|---|---|
    | 0 | in (MIDI, time position) | in |
    | 1 | out (MIDI) | out |
    | 2, 3, 4 | octave, lowest_note, do_not_release | none |
    | 5 | enabled (the host's bypass) | enabled |
    | 6 | freeWheeling (the host rendering offline) | freeWheeling |
*/
class Lv2Plugin
{
public:
    /** JUCE's instance; null when JUCE's wrapper refuses the host. */
    static Lv2Plugin* instantiate (const LV2_Descriptor& juceDescriptor, double sampleRate, const char* bundlePath,
                                   const LV2_Feature* const* features);
    ~Lv2Plugin();

    void connect (uint32_t portIndex, void* data) noexcept;
    void activate();
    void run (uint32_t numSamples) noexcept;
    void deactivate();

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t flags,
                           const LV2_Feature* const* features);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t flags,
                              const LV2_Feature* const* features);

    /** JUCE's instance, for JUCE's editor. */
    LV2_Handle getJuceInstance() const noexcept { return juceInstance; }
    const Lv2SettingPorts& getSettingPorts() const noexcept { return settingPorts; }

    static constexpr uint32_t numPorts = 7;

private:
    Lv2Plugin (const LV2_Descriptor& juceDescriptor, LV2_Handle juceInstance, MidiFxProcessor& processor,
               const LV2_URID_Map& map);

    void dropParameterMessages() noexcept;

    const LV2_Descriptor& juce;
    const LV2_Handle juceInstance;
    const LV2_State_Interface* const juceState;
    Lv2SettingPorts settingPorts;
    LV2_Atom_Sequence* output = nullptr;
    const uint32_t juceFirstPort;
    const LV2_URID atomObject, atomBlank, patchSet;
};
} // namespace fondline
