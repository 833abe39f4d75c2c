#include "FondlineStandAloneApplication.h"

#include "MainComponent.h"

#include "midiout/MidiOutSelectorComponent.h"

#include "engine/BassPitch.h"

#include <iostream>

namespace fondline
{
namespace
{
int channelOrOne (int channel)
{
    return channel >= 1 && channel <= 16 ? channel : 1;
}

/** value when it lies in minimum..maximum, fallback otherwise: a hostile
    settings value must not reach the processor. */
int inRangeOr (int value, int minimum, int maximum, int fallback)
{
    return value >= minimum && value <= maximum ? value : fallback;
}
} // namespace

using FondlineMainWindow = FondlineStandAloneApplication::FondlineMainWindow;

FondlineMainWindow::FondlineMainWindow (const juce::String& title, FondlineStandAloneApplication* app)
    : MainWindowWithExternalPlugin (title, app), midiOutSelectorWindow (*this), processor (app->processor.get())
{
}

void FondlineMainWindow::addSpecificsItems (juce::PopupMenu& menu)
{
    MainWindowWithExternalPlugin::addSpecificsItems (menu);
    menu.addItem (midiOutItem, juce::translate ("MIDI Out..."));
}

void FondlineMainWindow::menuItemSelected (int itemId, int menuIndex)
{
    if (itemId != midiOutItem)
        return MainWindowWithExternalPlugin::menuItemSelected (itemId, menuIndex);

    if (auto* selector = dynamic_cast<MidiOutSelectorComponent*> (midiOutSelectorWindow.getContentComponent()))
        selector->refreshDeviceLists();
    midiOutSelectorWindow.showAndBringToFront();
    processor->requestTone (Tone::midiOutput);
}

//==============================================================================
FondlineStandAloneApplication::FondlineStandAloneApplication() = default;

FondlineStandAloneApplication::~FondlineStandAloneApplication()
{
    // The MIDI-out window goes before the router it uses, the router before
    // the outputs it sends to, and the bass output closes first.
    mainWindow = nullptr;
    midiProcessor = nullptr;
    midiOut.bass = nullptr;
    midiOut.otherNotes = nullptr;
}

void FondlineStandAloneApplication::createProcessor()
{
    auto& settings = getSettings();

    channelFondline = channelOrOne (settings.getIntValue (channelFondlineRef, 0));
    channelNoFondline = channelOrOne (settings.getIntValue (channelNoFondlineRef, 0));

    openMIDIoutDeviceFromName (moFondlineName, settings, moFondlineNameRef, devices, midiOut, midiOut.bass);
    openMIDIoutDeviceFromName (moNoFondlineName, settings, moNoFondlineNameRef, devices, midiOut, midiOut.otherNotes);

    const auto toneType = toneFromInt (settings.getIntValue (toneTypeRef, 0), Tone::builtInSynthesizer);

    // A tone that names no patch is no valid value: the default tone plays,
    // and is saved in its place.
    auto toneName = settings.getValue (toneRef);
    bool factory = true;
    int index = 0;
    if (toneName.isNotEmpty() && ! PatchLibrary::findPatch (toneName, factory, index))
    {
        std::cerr << "Fondline: no tone named \"" << toneName << "\"; playing \"" << BassProcessor::defaultPatchName
                  << "\"" << std::endl;
        toneName = BassProcessor::defaultPatchName;
        if (toneType != Tone::builtInSynthesizer)
            settings.setValue (toneRef, toneName);
    }
    const int octave = inRangeOr (settings.getIntValue (octaveTransposeRef, 0), BassPitch::minOctaveTranspose,
                                  BassPitch::maxOctaveTranspose, 0);
    const int lowest = inRangeOr (settings.getIntValue (lowestNoteRef, BassPitch::defaultLowestNote),
                                  BassPitch::minLowestNote, BassPitch::maxLowestNote, BassPitch::defaultLowestNote);
    const bool doNotRelease = settings.getBoolValue (doNotReleaseRef, false);

    processor =
        std::make_unique<StandaloneBassProcessor> (true, true, toneName, toneType, octave, lowest, this, doNotRelease);
    externalPluginOwner = processor.get();
    restoreError = restoreExternalInstrument();
    if (restoreError.isNotEmpty())
        std::cerr << "Fondline: " << restoreError << std::endl;

    // The processor pauses the player while it swaps instruments.
    processor->player = player.get();
    processor->jackBlockMidi = &jackMidiInput.blockMidi();
}

void FondlineStandAloneApplication::createMainWindow()
{
    auto window = std::make_unique<FondlineMainWindow> (getApplicationName(), this);
    window->showContent (createMainComponent (*processor));
    window->fillAuxiliaryWindows (*deviceManager, processor->midiInFilter);

    // The router first: the MIDI-out window lets go of a device through it.
    midiProcessor = std::make_unique<MidiOutRouter> (
        midiOut, channelFondline, channelNoFondline, [this] { return processor->requestedSettings(); },
        &processor->midiInFilter);
    jackPortRouter = std::make_unique<JackPortRouter> (
        jackMidiPorts, channelFondline, channelNoFondline, [this] { return processor->requestedSettings(); },
        &processor->midiInFilter);

    auto& selectorWindow = window->midiOutSelectorWindow;
    selectorWindow.setContentOwned (new MidiOutSelectorComponent (midiOut, devices, *midiProcessor, channelFondline,
                                                                  channelNoFondline, moFondlineName, moNoFondlineName),
                                    true);
    mainWindow = std::move (window);

    if (auto* editor = dynamic_cast<BassEditor*> (processor->getActiveEditor()))
        editor->showInstrumentMessage (restoreError);

    player->setProcessor (processor.get());

    // Registered before the player, so each message reaches them first.
    deviceManager->addMidiInputDeviceCallback ({}, midiProcessor.get());
    deviceManager->addMidiInputDeviceCallback ({}, jackPortRouter.get());

    // What arrives at "midi_in" reaches the routers as a device's messages do.
    jackMidiInput.setProcessThreadRecipient (jackPortRouter.get());
    jackMidiInput.setRelayedRecipient (midiProcessor.get());
}

void FondlineStandAloneApplication::shutdown()
{
    // Before the devices close and the instrument goes.
    endEveryNoteAndWait();

    auto& settings = getSettings();
    // What the user chose, a change whose block never came included.
    const auto chosen = processor->requestedSettings();

    settings.setValue (channelFondlineRef, channelFondline.load());
    settings.setValue (channelNoFondlineRef, channelNoFondline.load());
    settings.setValue (moFondlineNameRef, moFondlineName);
    settings.setValue (moNoFondlineNameRef, moNoFondlineName);
    settings.setValue (toneTypeRef, toInt (chosen.tone));
    settings.setValue (doNotReleaseRef, chosen.doNotRelease);

    // A run that never loaded a built-in tone (tone type 1 or 2 throughout)
    // keeps the tone saved before, so the next switch back finds it.
    if (processor->patch.programName.isNotEmpty() || ! settings.containsKey (toneRef))
        settings.setValue (toneRef, processor->patch.programName);

    settings.setValue (octaveTransposeRef, chosen.octaveTranspose);
    settings.setValue (lowestNoteRef, chosen.lowestNote);

    const auto saveError = saveExternalInstrument();
    if (saveError.isNotEmpty())
        std::cerr << "Fondline: " << saveError << std::endl;

    ApplicationShell::shutdown();

    // No MIDI input calls the routers any more: they go before the processor
    // whose settings they read.
    jackMidiInput.waitForRelay();
    jackMidiInput.setRelayedRecipient (nullptr);
    jackPortRouter = nullptr;
    midiProcessor = nullptr;
    processor = nullptr;
}

void FondlineStandAloneApplication::AllNoteRemoverExecute()
{
    if (midiProcessor != nullptr)
        midiProcessor->removeAllNotesMidiProc();
    if (jackPortRouter != nullptr)
        jackPortRouter->removeAllNotesMidiProc();
}

void FondlineStandAloneApplication::midiInFilterChanged()
{
    processor->requestNoteOffBurst();
    player->queueEndOfEveryKey();
}

void FondlineStandAloneApplication::handleAsDeviceMessage (const juce::MidiMessage& message)
{
    if (midiProcessor != nullptr)
        midiProcessor->handleIncomingMidiMessage (nullptr, message);
    if (jackPortRouter != nullptr)
        jackPortRouter->handleIncomingMidiMessage (nullptr, message);
    ApplicationShell::handleAsDeviceMessage (message);
}

void FondlineStandAloneApplication::endEveryNote()
{
    processor->requestNoteOffBurst();
    if (midiProcessor != nullptr)
        midiProcessor->endEveryNote();
    if (jackPortRouter != nullptr)
        jackPortRouter->endEveryNote();
}

void FondlineStandAloneApplication::endEveryNoteAndWait (int timeoutMs)
{
    if (processor == nullptr)
        return;

    const auto before = processor->finishedNoteOffBursts();
    endEveryNote();

    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    const auto portsStillSending = [this] {
        return jackMidiPorts.open.load()
               && (jackMidiPorts.bassOutput.hasQueued() || jackMidiPorts.keysOutput.hasQueued());
    };
    while (((processor->isAudioPrepared() && processor->finishedNoteOffBursts() == before) || portsStillSending())
           && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (1);
}
} // namespace fondline
