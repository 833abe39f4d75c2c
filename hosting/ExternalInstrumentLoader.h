#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace fondline
{
/** Creates an external instrument at 48000 Hz with 64-sample blocks, the
    format picked from the identifier:
    - an existing file ending ".so": a VST-2 plug-in;
    - a path ending ".vst3": a VST3 bundle, its first instrument type;
    - anything containing "://" or "urn:": an LV2 plug-in by its URI.
    Returns null and a one-line reason in error when the identifier names no
    loadable instrument. Call on the message thread (a MessageManager must
    exist). */
std::unique_ptr<juce::AudioPluginInstance> createExternalInstrument (const juce::String& identifier,
                                                                     juce::String& error);
} // namespace fondline
