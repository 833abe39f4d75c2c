#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <ostream>

namespace fondline
{
/** The built Fondline MIDI FX bundles, loaded as hosts load them: through
    JUCE's own LV2 and VST3 hosting, from the build tree. Create on the
    message thread, after a juce::ScopedJuceInitialiser_GUI. */
class HostedMidiFx
{
public:
    enum class Format
    {
        lv2,
        vst3
    };

    /** The LV2 bundle folder and the VST3 bundle the build wrote. */
    HostedMidiFx (const juce::File& lv2Bundle, const juce::File& vst3Bundle);

    /** A new instance, not yet prepared; null and the reason in error when
        the bundle does not load. */
    std::unique_ptr<juce::AudioPluginInstance> load (Format format, double rate, int blockSize, juce::String& error);

    /** The hosted parameter a host shows under this name, or null. */
    static juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& instance, const juce::String& name);

    static constexpr const char* uri = "urn:fondline:midi-fx";

private:
    juce::File vst3Bundle;
    juce::LV2PluginFormat lv2;
    juce::VST3PluginFormat vst3;
};

void PrintTo (HostedMidiFx::Format format, std::ostream* out);
} // namespace fondline
