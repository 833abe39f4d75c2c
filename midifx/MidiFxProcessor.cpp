#include "MidiFxProcessor.h"

#include "engine/BassPitch.h"
#include "engine/readAndWriteDataChunk.h"

namespace fondline
{
namespace
{
juce::StringArray lowestNoteChoices()
{
    juce::StringArray names;
    for (const char* name : BassPitch::lowestNoteNames)
        names.add (name);
    return names;
}

SettingParameter* addSetting (juce::AudioProcessor& processor, std::unique_ptr<SettingParameter> parameter)
{
    auto* setting = parameter.get();
    processor.addParameter (parameter.release());
    return setting;
}
} // namespace

MidiFxProcessor::MidiFxProcessor()
    : juce::AudioProcessor (BusesProperties()) // MIDI only: hosts place it as a MIDI processor
{
    const auto initial = currentSettings();
    octaveParameter =
        addSetting (*this, std::make_unique<SettingParameter> (
                               "octave", "octave", juce::StringArray { "-1", "-2", "-3", "-4", "-5" },
                               initial.octaveTranspose, false, [this] (int index) { octaveChosen (index); }));
    lowestNoteParameter =
        addSetting (*this, std::make_unique<SettingParameter> ("lowestNote", "lowest note", lowestNoteChoices(),
                                                               initial.lowestNote - BassPitch::minLowestNote, false,
                                                               [this] (int index) { lowestNoteChosen (index); }));
    doNotReleaseParameter = addSetting (
        *this, std::make_unique<SettingParameter> ("doNotRelease", "do not release", juce::StringArray { "off", "on" },
                                                   initial.doNotRelease ? 1 : 0, true,
                                                   [this] (int index) { doNotReleaseChosen (index != 0); }));
}

//==============================================================================
// Hosts send a parameter's value again and again (reading automation, opening
// a project): only a value that differs from the setting requested last is a
// change. While audio runs it goes through the pending-change protocol, so
// the next block ends the old bass under the old settings. Without audio the
// setting changes at once and without a burst: nothing is sounding that one
// could end (releasing the resources already queued one for what was).

void MidiFxProcessor::octaveChosen (int index)
{
    if (index == requestedSettings().octaveTranspose)
        return;
    if (isAudioPrepared())
        requestOctaveTranspose (index);
    else
        setSettingAtOnce (&Settings::octaveTranspose, index);
}

void MidiFxProcessor::lowestNoteChosen (int index)
{
    if (index + BassPitch::minLowestNote == requestedSettings().lowestNote)
        return;
    if (isAudioPrepared())
        requestLowestNote (index);
    else
        setSettingAtOnce (&Settings::lowestNote, index + BassPitch::minLowestNote);
}

void MidiFxProcessor::doNotReleaseChosen (bool on)
{
    if (on == requestedSettings().doNotRelease)
        return;
    if (isAudioPrepared())
        requestDoNotRelease (on);
    else
        setSettingAtOnce (&Settings::doNotRelease, on);
}

//==============================================================================
void MidiFxProcessor::changeOctaveTranspose (int itemIndex)
{
    change (*octaveParameter, itemIndex);
}

void MidiFxProcessor::changeLowestNote (int itemIndex)
{
    change (*lowestNoteParameter, itemIndex);
}

void MidiFxProcessor::changeDoNotRelease (bool on)
{
    change (*doNotReleaseParameter, on ? 1 : 0);
}

void MidiFxProcessor::change (SettingParameter& parameter, int index)
{
    parameter.beginChangeGesture();
    parameter.setIndexNotifyingHost (index);
    parameter.endChangeGesture();
}

//==============================================================================
void MidiFxProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    bypassed = false;
    endBassWhenTransportStops();
    processMidi (buffer, midiMessages);
}

void MidiFxProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // Bypassed, nothing comes through: the sounding bass ends in the first
    // bypassed block, and the keys played meanwhile neither sound nor steer
    // the bass (a note passed through here could lose its note-off to the
    // bass rule once the bypass ends).
    midiMessages.clear();

    if (! bypassed)
    {
        bypassed = true;
        endEveryNoteAtNextBlock();
    }

    endBassWhenTransportStops();
    processMidi (buffer, midiMessages);
}

void MidiFxProcessor::reset()
{
    // Hosts reset a plug-in when they stop processing it: the next block
    // starts by ending every key and the bass.
    endEveryNoteAtNextBlock();
}

void MidiFxProcessor::endBassWhenTransportStops() noexcept
{
    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            const bool playing = position->getIsPlaying();
            if (transportPlaying && ! playing)
                endEveryNoteAtNextBlock();
            transportPlaying = playing;
        }
    }
}

void MidiFxProcessor::processMidi (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // The tone changes only at the block's end (finishBlock).
    const Tone toneOfBlock = currentTone();
    if (toneOfBlock != Tone::builtInSynthesizer)
        generatedMidi().clear();

    startBlock();

    const int blockLength = buffer.getNumSamples();

    dispatchBlock (midiMessages);

    midiMessages.clear();

    generateBassMidi();
    agePressedNotes (blockLength);

    if (toneOfBlock == Tone::midiOutput)
        copyMidiOutputTo (midiMessages);

    finishBlock();
}

void MidiFxProcessor::prepareToPlay (double, int)
{
    setAudioPrepared (true);
}

void MidiFxProcessor::releaseResources()
{
    // What was requested for the next block takes effect now: no block may
    // come, and a later change without audio must not be overtaken by it.
    // The bass note-off the burst queues keeps the pitch its note-on had.
    setAudioPrepared (false);
    applyPendingChanges();
    endEveryNoteAtNextBlock();
}

//==============================================================================
void MidiFxProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The settings as chosen, including a change still waiting for the end of a block.
    writeSettings (destData, requestedSettings());
}

void MidiFxProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    ChunkReader reader (data, data != nullptr && sizeInBytes > 0 ? static_cast<size_t> (sizeInBytes) : 0);
    const auto requested = requestedSettings();
    const auto restored = readSettings (reader, requested);

    // Through the host parameters, so a restored setting ends the old bass
    // like any other change and the host shows it.
    if (restored.octaveTranspose != requested.octaveTranspose)
        octaveParameter->setIndexNotifyingHost (restored.octaveTranspose);
    if (restored.lowestNote != requested.lowestNote)
        lowestNoteParameter->setIndexNotifyingHost (restored.lowestNote - BassPitch::minLowestNote);
    if (restored.doNotRelease != requested.doNotRelease)
        doNotReleaseParameter->setIndexNotifyingHost (restored.doNotRelease ? 1 : 0);
}
} // namespace fondline
