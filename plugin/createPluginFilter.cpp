#include "createPluginFilter.h"

#include "MidiFxPlugin.h"

#include <utility>

using namespace fondline;

namespace
{
thread_local MidiFxProcessor* processorCreatedOnThisThread = nullptr;
}

/** The entry through which the plug-in wrappers create each instance. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new MidiFxPlugin();
    processorCreatedOnThisThread = processor;
    return processor;
}

MidiFxProcessor* takeProcessorCreatedOnThisThread() noexcept
{
    return std::exchange (processorCreatedOnThisThread, nullptr);
}
