/*
 * Turns a user-given identifier into a running external instrument by picking the plug-in format
 * from the identifier's text, then building the instance through create, which also rejects
 * instances without audio output. Every failure returns null through fail, which puts a one-line
 * reason in error; success clears error. A format that is not compiled in still gives its own
 * reason instead of the generic one.
 */
#include "ExternalInstrumentLoader.h"

namespace fondline
{
namespace
{
constexpr double initialSampleRate = 48000.0;
constexpr int initialBlockSize = 64;

std::unique_ptr<juce::AudioPluginInstance> fail (juce::String& error, const juce::String& reason)
{
    error = reason;
    return nullptr;
}

std::unique_ptr<juce::AudioPluginInstance> create (juce::AudioPluginFormat& format,
                                                   const juce::PluginDescription& description,
                                                   const juce::String& identifier, juce::String& error)
{
    juce::String reason;
    auto instance = format.createInstanceFromDescription (description, initialSampleRate, initialBlockSize, reason);

    // The format's own reason, when it gives one, is appended after its surrounding whitespace is
    // trimmed; an empty reason adds nothing.
    if (instance == nullptr)
        return fail (error, format.getName() + " plug-in " + identifier.quoted() + " could not be created"
                                + (reason.isNotEmpty() ? ": " + reason.trim() : juce::String()));

    // An instance with no output channels could produce no audio, so it is released as it goes out
    // of scope and reported as a failure.
    if (instance->getTotalNumOutputChannels() <= 0)
        return fail (error, format.getName() + " plug-in " + identifier.quoted() + " has no audio output");

    error.clear();
    return instance;
}
} // namespace

std::unique_ptr<juce::AudioPluginInstance> createExternalInstrument (const juce::String& identifier,
                                                                     juce::String& error)
{
    // Surrounding whitespace is dropped, and the trimmed text is used both to pick the format and
    // in every message.
    const auto name = identifier.trim();

    // Tested before the file suffixes, so a URI that ends in .so or .vst3 still goes to LV2.
    if (name.contains ("://") || name.contains ("urn:"))
    {
#if JUCE_PLUGINHOST_LV2
        juce::LV2PluginFormat format;
        juce::PluginDescription description;
        description.fileOrIdentifier = name;
        return create (format, description, name, error);
#else
        return fail (error, "LV2 hosting is not built in");
#endif
    }

    if (name.endsWithIgnoreCase (".vst3"))
    {
#if JUCE_PLUGINHOST_VST3
        // A relative name is resolved against the working directory.
        const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (name);
        if (! bundle.exists())
            return fail (error, "VST3 bundle " + name.quoted() + " does not exist");

        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundle.getFullPathName());

        if (types.isEmpty())
            return fail (error, "VST3 bundle " + name.quoted() + " holds no loadable plug-in");

        // Only the first type flagged as an instrument is created; effect types in the same bundle
        // are passed over.
        for (const auto* type : types)
            if (type->isInstrument)
                return create (format, *type, name, error);

        return fail (error, "VST3 bundle " + name.quoted() + " holds no instrument");
#else
        return fail (error, "VST3 hosting is not built in");
#endif
    }

    if (name.endsWithIgnoreCase (".so"))
    {
#if JUCE_PLUGINHOST_VST
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (name);
        // Unlike the bundle check above, existsAsFile rejects a folder whose name happens to end
        // in .so.
        if (! file.existsAsFile())
            return fail (error, "VST-2 plug-in file " + name.quoted() + " does not exist");

        juce::VSTPluginFormat format;
        juce::PluginDescription description;
        description.fileOrIdentifier = file.getFullPathName();
        return create (format, description, name, error);
#else
        return fail (error, "VST-2 hosting is not built in");
#endif
    }

    // Reached by any identifier that matches none of the three forms, including an empty one.
    return fail (error, "not a plug-in identifier (expected a VST-2 .so file, a .vst3 bundle or an LV2 URI): "
                            + name.quoted());
}
} // namespace fondline
