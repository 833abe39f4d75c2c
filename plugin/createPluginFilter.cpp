#include "FondlineAudioProcessorWithEditor.h"

/** The entry through which the plug-in wrappers create each instance. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MidiFx::FondlineAudioProcessorWithEditor();
}
