#include "createPluginFilter.h"

#include "FondlineAudioProcessorWithEditor.h"

#include <utility>

namespace
{
thread_local MidiFx::FondlineAudioProcessor* processorCreatedOnThisThread = nullptr;
}

/** The entry through which the plug-in wrappers create each instance. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new MidiFx::FondlineAudioProcessorWithEditor();
    processorCreatedOnThisThread = processor;
    return processor;
}

MidiFx::FondlineAudioProcessor* takeProcessorCreatedOnThisThread() noexcept
{
    return std::exchange (processorCreatedOnThisThread, nullptr);
}
