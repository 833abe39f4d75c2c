#include "FondlineAudioProcessor.h"

#include "engine/BassPitch.h"
#include "engine/readAndWriteDataChunk.h"

namespace MidiFx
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

FondlineAudioProcessor::FondlineAudioProcessor()
    : AudioProcessorWITHOUTMidiInFilter (BusesProperties()) // MIDI only: hosts place it as a MIDI processor
{
    octaveParameter = addSetting (*this, std::make_unique<SettingParameter> (
                                             "octave", "octave", juce::StringArray { "-1", "-2", "-3", "-4", "-5" },
                                             octaveTranspose, false, [this] (int index) { octaveChosen (index); }));
    lowestNoteParameter =
        addSetting (*this, std::make_unique<SettingParameter> ("lowestNote", "lowest note", lowestNoteChoices(),
                                                               lowestNote - BassPitch::minLowestNote, false,
                                                               [this] (int index) { lowestNoteChosen (index); }));
    doNotReleaseParameter =
        addSetting (*this, std::make_unique<SettingParameter> (
                               "doNotRelease", "do not release", juce::StringArray { "off", "on" },
                               doNotRelease ? 1 : 0, true, [this] (int index) { doNotReleaseChosen (index != 0); }));
}

//==============================================================================
// Hosts send a parameter's value again and again (reading automation, opening
// a project): only a value that differs from the setting requested last is a
// change. While audio runs it goes through the pending-change protocol, so
// the next block ends the old bass under the old settings. Without audio the
// setting changes at once and without a burst: nothing is sounding that one
// could end (releasing the resources already queued one for what was).

void FondlineAudioProcessor::octaveChosen (int index)
{
    if (index == requestedOctaveTranspose())
        return;
    if (audioPrepared)
        requestOctaveTranspose (index);
    else
        octaveTranspose = index;
}

void FondlineAudioProcessor::lowestNoteChosen (int index)
{
    if (index + BassPitch::minLowestNote == requestedLowestNote())
        return;
    if (audioPrepared)
        requestLowestNote (index);
    else
        lowestNote = index + BassPitch::minLowestNote;
}

void FondlineAudioProcessor::doNotReleaseChosen (bool on)
{
    if (on == requestedDoNotRelease())
        return;
    if (audioPrepared)
        requestDoNotRelease (on);
    else
        doNotRelease = on;
}

void FondlineAudioProcessor::requestDoNotRelease (bool on)
{
    pendingDoNotRelease = on;
    doNotReleaseChangePending = true;
    allNotesOffPending = true;
}

int FondlineAudioProcessor::requestedOctaveTranspose() const noexcept
{
    return (pendingChanges & octavePending) != 0 ? pendingOctaveTranspose.load() : octaveTranspose.load();
}

int FondlineAudioProcessor::requestedLowestNote() const noexcept
{
    return (pendingChanges & lowestNotePending) != 0 ? pendingLowestNote.load() : lowestNote.load();
}

bool FondlineAudioProcessor::requestedDoNotRelease() const noexcept
{
    return doNotReleaseChangePending ? pendingDoNotRelease.load() : doNotRelease.load();
}

//==============================================================================
void FondlineAudioProcessor::changeOctaveTranspose (int itemIndex)
{
    change (*octaveParameter, itemIndex);
}

void FondlineAudioProcessor::changeLowestNote (int itemIndex)
{
    change (*lowestNoteParameter, itemIndex);
}

void FondlineAudioProcessor::changeDoNotRelease (bool on)
{
    change (*doNotReleaseParameter, on ? 1 : 0);
}

void FondlineAudioProcessor::change (SettingParameter& parameter, int index)
{
    parameter.beginChangeGesture();
    parameter.setIndexNotifyingHost (index);
    parameter.endChangeGesture();
}

//==============================================================================
void FondlineAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    bypassed = false;
    endBassWhenTransportStops();
    processMidi (buffer, midiMessages);
}

void FondlineAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // Bypassed, nothing comes through: the sounding bass ends in the first
    // bypassed block, and the keys played meanwhile neither sound nor steer
    // the bass (a note passed through here could lose its note-off to the
    // bass rule once the bypass ends).
    midiMessages.clear();

    if (! bypassed)
    {
        bypassed = true;
        allNotesOffPending = true;
    }

    endBassWhenTransportStops();
    processMidi (buffer, midiMessages);
}

void FondlineAudioProcessor::reset()
{
    // Hosts reset a plug-in when they stop processing it: the next block
    // starts by ending every key and the bass.
    allNotesOffPending = true;
}

void FondlineAudioProcessor::endBassWhenTransportStops() noexcept
{
    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            const bool playing = position->getIsPlaying();
            if (transportPlaying && ! playing)
                allNotesOffPending = true;
            transportPlaying = playing;
        }
    }
}

void FondlineAudioProcessor::processMidi (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // Switching "do not release" either way ends the bass it may be holding:
    // the burst runs with it off, and the new value applies at the end of the
    // block with the other pending changes.
    const bool switchingDoNotRelease = allNotesOffPending && doNotReleaseChangePending.exchange (false);
    if (switchingDoNotRelease)
        doNotRelease = false;

    if (tone != Tone::builtInSynthesizer)
        midiOutput.clear();

    startBlock();

    const int blockLength = buffer.getNumSamples();

    FilterByMidiChannelAndNoteLimits (midiMessages);

    dispatchBlock (midiMessages);

    midiMessages.clear();

    generateBassMidi();
    agePressedNotes (blockLength);

    if (tone == Tone::midiOutput)
        copyMidiOutputTo (midiMessages);

    finishBlock();
    if (switchingDoNotRelease)
        doNotRelease = pendingDoNotRelease.load();
}

void FondlineAudioProcessor::prepareToPlay (double, int)
{
    audioPrepared = true;
}

void FondlineAudioProcessor::releaseResources()
{
    audioPrepared = false;
    allNotesOffPending = true;
}

//==============================================================================
void FondlineAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The settings as chosen, including a change still waiting for the end of a block.
    writeSettings (destData, { requestedOctaveTranspose(), requestedLowestNote(), tone, requestedDoNotRelease() });
}

void FondlineAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    ChunkReader reader (data, data != nullptr && sizeInBytes > 0 ? static_cast<size_t> (sizeInBytes) : 0);
    const auto requested =
        Settings { requestedOctaveTranspose(), requestedLowestNote(), tone, requestedDoNotRelease() };
    const auto restored = readSettings (reader, requested); // the MIDI effect always plays MIDI

    // Through the host parameters, so a restored setting ends the old bass
    // like any other change and the host shows it.
    if (restored.octaveTranspose != requested.octaveTranspose)
        octaveParameter->setIndexNotifyingHost (restored.octaveTranspose);
    if (restored.lowestNote != requested.lowestNote)
        lowestNoteParameter->setIndexNotifyingHost (restored.lowestNote - BassPitch::minLowestNote);
    if (restored.doNotRelease != requested.doNotRelease)
        doNotReleaseParameter->setIndexNotifyingHost (restored.doNotRelease ? 1 : 0);
}
} // namespace MidiFx
