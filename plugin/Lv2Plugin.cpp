/*
 * Wraps JUCE's LV2 instance of the MIDI effect and presents it to the host through this bundle's
 * seven ports. instantiate gets the host's URID map, lets JUCE's descriptor build its instance,
 * and then takes the processor JUCE's wrapper created on this thread so the setting ports can
 * drive its parameters. connect maps the outer port indices onto JUCE's ports, which follow its
 * audio ports, and passes the setting ports to Lv2SettingPorts. Each run pushes changed port
 * values into the parameters, runs JUCE's instance, then strips patch:Set events from the output
 * sequence JUCE wrote. Lifecycle and state calls go straight to JUCE's descriptor and its state
 * interface.
 */
#include "Lv2Plugin.h"

#include "createPluginFilter.h"

#include <lv2/patch/patch.h>

#include <algorithm>
#include <cstring>

namespace fondline
{
namespace
{
// Walks the null-terminated feature array for the URID map; a null array or no match gives null,
// and instantiate then refuses the host.
const LV2_URID_Map* findUridMap (const LV2_Feature* const* features)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, LV2_URID__map) == 0)
            return static_cast<const LV2_URID_Map*> ((*feature)->data);
    return nullptr;
}

// JUCE's ports after its audio ports, in its order.
enum JucePort : uint32_t
{
    // Offsets from juceFirstPort: with, say, two audio inputs and two outputs, juceFirstPort is 4,
    // so juceOut is JUCE's port 5 and juceEnabled is port 8.
    juceIn,
    juceOut,
    juceLatency,
    juceFreeWheeling,
    juceEnabled
};
} // namespace

Lv2Plugin* Lv2Plugin::instantiate (const LV2_Descriptor& juceDescriptor, double sampleRate, const char* bundlePath,
                                   const LV2_Feature* const* features)
{
    // The map is needed to turn atom:Object, atom:Blank and patch:Set into the URIDs that
    // dropParameterMessages compares against.
    const auto* map = findUridMap (features);
    if (map == nullptr)
        return nullptr;

    takeProcessorCreatedOnThisThread(); // none but JUCE's new one may be taken below
    auto* juceInstance = juceDescriptor.instantiate (&juceDescriptor, sampleRate, bundlePath, features);
    // Only a processor made by createPluginFilter inside JUCE's instantiate above can be taken
    // here; it is null if JUCE's wrapper made none on this thread.
    auto* processor = takeProcessorCreatedOnThisThread();
    if (juceInstance == nullptr || processor == nullptr)
    {
        // A JUCE instance without a processor is cleaned up before failing, so nothing is left
        // behind; a null JUCE instance needs no cleanup.
        if (juceInstance != nullptr)
            juceDescriptor.cleanup (juceInstance);
        return nullptr;
    }
    // The processor is only referenced; the destructor frees nothing but JUCE's instance through
    // its cleanup.
    return new Lv2Plugin (juceDescriptor, juceInstance, *processor, *map);
}

// juceState stays null when JUCE's descriptor offers no state interface, making save and restore
// report LV2_STATE_ERR_UNKNOWN. The three URIDs are mapped once here so each run compares integers
// only.
Lv2Plugin::Lv2Plugin (const LV2_Descriptor& juceDescriptor, LV2_Handle instance, MidiFxProcessor& processor,
                      const LV2_URID_Map& map)
    : juce (juceDescriptor), juceInstance (instance),
      juceState (static_cast<const LV2_State_Interface*> (juceDescriptor.extension_data (LV2_STATE__interface))),
      settingPorts (processor), juceFirstPort (static_cast<uint32_t> (processor.getTotalNumInputChannels()
                                                                      + processor.getTotalNumOutputChannels())),
      atomObject (map.map (map.handle, LV2_ATOM__Object)), atomBlank (map.map (map.handle, LV2_ATOM__Blank)),
      patchSet (map.map (map.handle, LV2_PATCH__Set))
{
}

Lv2Plugin::~Lv2Plugin()
{
    juce.cleanup (juceInstance);
}

void Lv2Plugin::connect (uint32_t portIndex, void* data) noexcept
{
    auto connectJuce = [this, data] (JucePort port) { juce.connect_port (juceInstance, juceFirstPort + port, data); };

    // Outer indices 0, 1, 5 and 6 go to JUCE's in, out, enabled and freeWheeling ports; the rest
    // go to the setting ports, which ignore any index outside 2..4.
    switch (portIndex)
    {
        case 0:
            connectJuce (juceIn);
            break;
        case 1:
            // The output buffer is kept because JUCE writes its events into it during run and
            // dropParameterMessages then rewrites it in place.
            output = static_cast<LV2_Atom_Sequence*> (data);
            connectJuce (juceOut);
            break;
        case 5:
            connectJuce (juceEnabled);
            break;
        case 6:
            connectJuce (juceFreeWheeling);
            break;
        default:
            settingPorts.connect (portIndex, static_cast<const float*> (data));
            break;
    }
}

void Lv2Plugin::activate()
{
    if (juce.activate != nullptr)
        juce.activate (juceInstance);
}

void Lv2Plugin::run (uint32_t numSamples) noexcept
{
    // Order matters: the port values reach the parameters before JUCE processes the block, and
    // filtering must follow run because JUCE fills the output during it.
    settingPorts.followTheHost();
    juce.run (juceInstance, numSamples);
    dropParameterMessages();
}

void Lv2Plugin::deactivate()
{
    if (juce.deactivate != nullptr)
        juce.deactivate (juceInstance);
}

LV2_State_Status Lv2Plugin::save (LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t flags,
                                  const LV2_Feature* const* features)
{
    return juceState != nullptr ? juceState->save (juceInstance, store, handle, flags, features)
                                : LV2_STATE_ERR_UNKNOWN;
}

LV2_State_Status Lv2Plugin::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t flags,
                                     const LV2_Feature* const* features)
{
    return juceState != nullptr ? juceState->restore (juceInstance, retrieve, handle, flags, features)
                                : LV2_STATE_ERR_UNKNOWN;
}

void Lv2Plugin::dropParameterMessages() noexcept
{
    // JUCE's wrapper announces each changed parameter as a patch:Set message
    // for a parameter this bundle does not declare. Moves the other events
    // forward over them, in place.
    if (output == nullptr || output->atom.size < sizeof (LV2_Atom_Sequence_Body))
        return;

    // Event offsets and the sequence's atom.size both count from the start of the body, so read
    // and write are byte offsets into it.
    auto* body = reinterpret_cast<char*> (&output->body);
    const size_t end = output->atom.size; // counted from the body, as the events' offsets are
    // The first event starts right after the body's unit and pad fields; both cursors begin there.
    size_t read = sizeof (LV2_Atom_Sequence_Body);
    size_t write = read;

    while (read + sizeof (LV2_Atom_Event) <= end)
    {
        const auto* event = reinterpret_cast<const LV2_Atom_Event*> (body + read);
        // An event is its 16-byte header plus its body, rounded up to 8 bytes: a 3-byte body gives
        // (16 + 3 + 7) & ~7 = 24.
        const size_t padded = (sizeof (LV2_Atom_Event) + event->body.size + 7u) & ~size_t { 7u }; // 64-bit aligned
        // The last event is clamped to the bytes left, so read never passes end.
        const auto size = std::min (end - read, padded);

        // atom:Blank is treated as an object as well, so patch:Set messages of either object type
        // are dropped.
        const bool isObject = event->body.type == atomObject || event->body.type == atomBlank;
        // The size check ensures the object body, and so its otype, lies inside the event before
        // it is read.
        const bool isPatchSet = isObject && event->body.size >= sizeof (LV2_Atom_Object_Body)
                                && reinterpret_cast<const LV2_Atom_Object*> (&event->body)->body.otype == patchSet;
        if (! isPatchSet)
        {
            // Kept events slide back over dropped ones; memmove is used because source and
            // destination can overlap.
            if (write != read)
                std::memmove (body + write, body + read, size);
            write += size;
        }
        read += size;
    }
    // The new size covers the body header plus the kept events; if every event is dropped it is
    // just the header, an empty sequence.
    output->atom.size = static_cast<uint32_t> (write);
}
} // namespace fondline
