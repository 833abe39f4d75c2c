// The patch's chunk stream seen from the processor: saving and loading under
// the lock, with the loaded volume, glide time and sliders set as parameters.

#include "synth/EquasynAudioProcessor.h"

//==============================================================================
void EquasynAudioProcessor::getStateInformation (juce::MemoryBlock& block)
{
    patch.write (block);
}

void EquasynAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    loadPatch (data, sizeInBytes);
}

// Under the processor lock, filterHistory is zeroed before the new patch is read. Every indexed
// value the patch reports is routed through setParameterAndNotifyingHostIfItHasToBe, so the host
// and its listeners see the new values.
PatchLoadReport EquasynAudioProcessor::loadPatch (const void* data, int sizeInBytes)
{
    const juce::ScopedLock scopedLock (*this);
    std::fill (std::begin (filterHistory), std::end (filterHistory), 0.0);
    const auto report = patch.load (
        data, sizeInBytes, [this] (int index, float value) { setParameterAndNotifyingHostIfItHasToBe (index, value); });
    // After loading, a sounding voice goes into its release rather than keeping the old patch's
    // note running.
    releaseVoiceForNewPatch();
    return report;
}

// Copies renderSlotSelector into queueSlotSelector. An attacking or sustaining voice becomes
// Released, and its release restart flags are raised so the release time starts at 0. The mono
// flag is raised only when the selector is 0. An Idle or already Released voice is left alone.
void EquasynAudioProcessor::releaseVoiceForNewPatch()
{
    queueSlotSelector = renderSlotSelector;
    if (currentVoice.state != voiceState::Idle && currentVoice.state != voiceState::Released)
    {
        currentVoice.state = voiceState::Released;
        polyReleaseRestart = true;
        if (queueSlotSelector == 0)
            monoReleaseRestart = true;
    }
}

//==============================================================================
void EquasynAudioProcessor::setParameterAndNotifyingHostIfItHasToBe (int index, float value)
{
    // A registered parameter object is used whenever one exists, so the host is told. Otherwise,
    // an index inside getNumParameters goes through setParameter plus a listener message, and any
    // other index is ignored.
    if (auto* parameter = getParameters()[index])
    {
        parameter->setValueNotifyingHost (value);
        return;
    }
    if (index < 0 || index >= getNumParameters())
        return;

    setParameter (index, value);
    sendParamChangeMessageToListeners (index, value);
}

void EquasynAudioProcessor::load (bool factory, int index)
{
    const auto bytes = PatchLibrary::patchBytes (factory, index);
    if (bytes.data == nullptr)
        return;

    // The patch reader itself: a derived processor's state block is another stream.
    const juce::ScopedLock scopedLock (*this);
    EquasynAudioProcessor::setStateInformation (bytes.data, bytes.size);
    // The source flag is recorded even when setStateInformation read nothing useful from the
    // bytes.
    patch.isFactoryPatch = factory;
}

void EquasynAudioProcessor::load (const juce::String& name)
{
    bool factory = true;
    int index = 0;
    // findPatch tries factory patches first, so a factory name shadows a user patch with the same
    // name.
    if (PatchLibrary::findPatch (name, factory, index))
        load (factory, index);
}
