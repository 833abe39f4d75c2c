/*
 * Loads the built MIDI FX the way a JUCE host would. LV2 is found by its fixed URI in the bundle's
 * parent folder, and VST3 by scanning the one bundle it was given. Each format uses its own format
 * object, kept for the object's life.
 */
#include "HostedMidiFx.h"

namespace fondline
{
HostedMidiFx::HostedMidiFx (const juce::File& lv2Bundle, const juce::File& vst3BundleToLoad)
    : vst3Bundle (vst3BundleToLoad)
{
    // The bundle's folder joins the LV2 plug-ins the host knows.
    lv2.searchPathsForPlugins (juce::FileSearchPath (lv2Bundle.getParentDirectory().getFullPathName()), false, false);
}

std::unique_ptr<juce::AudioPluginInstance> HostedMidiFx::load (Format format, double rate, int blockSize,
                                                               juce::String& error)
{
    juce::PluginDescription description;
    juce::AudioPluginFormat* host = &lv2;

    if (format == Format::lv2)
    {
        description.fileOrIdentifier = uri;
    }
    else
    {
        host = &vst3;
        juce::OwnedArray<juce::PluginDescription> types;
        vst3.findAllTypesForFile (types, vst3Bundle.getFullPathName());
        // Anything but exactly one plug-in in the bundle is an error, so the description never has
        // to pick among several.
        if (types.size() != 1)
        {
            error = "the VST3 bundle " + vst3Bundle.getFullPathName() + " holds " + juce::String (types.size())
                    + " plug-ins";
            return nullptr;
        }
        description = *types[0];
    }

    auto instance = host->createInstanceFromDescription (description, rate, blockSize, error);
    if (instance == nullptr)
        error = "cannot load the " + host->getName() + " plug-in: " + error;
    return instance;
}

juce::AudioProcessorParameter* HostedMidiFx::findParameter (juce::AudioProcessor& instance, const juce::String& name)
{
    // Linear search: the first parameter whose name, cut to 100 characters, equals name exactly is
    // returned.
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}

void PrintTo (HostedMidiFx::Format format, std::ostream* out)
{
    *out << (format == HostedMidiFx::Format::lv2 ? "Lv2" : "Vst3");
}
} // namespace fondline
