#pragma once

#include "ApplicationShellWithInstrument.h"
#include "StandaloneBassProcessor.h"

#include "midiout/JackPortRouter.h"
#include "midiout/MidiOutRouter.h"
#include "midiout/MidiOutputSlots.h"
#include "midiout/SystemMidiOutputs.h"

namespace fondline
{
/** The Fondline application: restores the bass-line settings and creates the
    bass processor, builds the main window with its MIDI-output window, and
    saves everything at shutdown. The processor calls it to silence the MIDI
    outputs when a setting changes. */
class FondlineStandAloneApplication : public ApplicationShellWithInstrument,
                                      public BassProcessor::AllNoteRemoverExternal
{
public:
    /** The main window with "MIDI Out..." and the MIDI-output window. */
    class FondlineMainWindow : public MainWindowWithExternalPlugin
    {
    public:
        struct FondlineMidiOutSelector : AuxiliaryWindow
        {
            explicit FondlineMidiOutSelector (const juce::Component& mainWindow)
                : AuxiliaryWindow (juce::translate ("MIDI Out"), juce::Colour (0xFFA0A0FF), mainWindow)
            {
            }
        };

        FondlineMainWindow (const juce::String& title, FondlineStandAloneApplication* app);

        void addSpecificsItems (juce::PopupMenu& menu) override;

        /** "MIDI Out..." shows the MIDI-output window (with the devices
            present now) and switches the tone to MIDI output. */
        void menuItemSelected (int itemId, int menuIndex) override;

        FondlineMidiOutSelector midiOutSelectorWindow;
        StandaloneBassProcessor* processor;
    };

    FondlineStandAloneApplication();
    ~FondlineStandAloneApplication() override;

    void createProcessor() override;
    void createMainWindow() override;
    MidiInFilter& midiInFilter() override { return processor->midiInFilter; }

    /** Ends every sounding note on every sink and waits for the audio to
        do it, then saves the product's settings, runs the shell's shutdown
        and releases the processor. */
    void shutdown() override;

    /** Switches off every note sent to the MIDI outputs. */
    void AllNoteRemoverExecute() override;

    /** A new MIDI-in filter ends every note, the keys it now hides included. */
    void midiInFilterChanged() override;

    /** To the two routers, then as the shell hands it on. */
    void handleAsDeviceMessage (const juce::MidiMessage& message) override;

    /** Ends every sounding note on every sink at once (Panic): the
        synthesizer's voice and the hosted instrument (the next block's
        note-off burst, "do not release" included), the MIDI outputs and the
        JACK MIDI ports (note-offs, pedal up, All Notes Off on each channel
        used). */
    void endEveryNote() override;

    /** endEveryNote, then waits (up to timeoutMs) until an audio block has
        done it, so that the instrument hears its note-offs before it goes,
        and until the JACK MIDI ports have sent theirs. Does not wait while no
        audio runs. */
    void endEveryNoteAndWait (int timeoutMs = 500);

    StandaloneBassProcessor* getProcessor() const noexcept { return processor.get(); }

    static constexpr const char* channelFondlineRef = "channelFondline";
    static constexpr const char* channelNoFondlineRef = "channelNoFondline";
    static constexpr const char* moFondlineNameRef = "moFondlineName";
    static constexpr const char* moNoFondlineNameRef = "moNoFondlineName";
    static constexpr const char* toneRef = "tone";
    static constexpr const char* toneTypeRef = "toneIsMidiOut";
    static constexpr const char* octaveTransposeRef = "octaveTranspose";
    static constexpr const char* lowestNoteRef = "lowestNote";
    static constexpr const char* doNotReleaseRef = "doNotRelease";

    /** The system's MIDI outputs, and the two slots the bass line
        (midiOut.bass) and the other keys (midiOut.otherNotes) go out through. */
    SystemMidiOutputs devices;
    MidiOutputSlots midiOut;
    std::atomic<int> channelFondline { 1 };
    std::atomic<int> channelNoFondline { 1 };
    juce::String moFondlineName;
    juce::String moNoFondlineName;

    std::unique_ptr<StandaloneBassProcessor> processor;

    /** Why the instrument of the last run could not be restored, shown in the
        editor's message line; empty when it was, or when there was none. */
    juce::String restoreError;

    /** The router that plays the bass line and the other keys on the two
        outputs in tone 1; a MIDI input callback ahead of the player. */
    std::unique_ptr<MidiOutRouter> midiProcessor;

    /** The router of the JACK MIDI ports "bass_out" and "keys_out". */
    std::unique_ptr<JackPortRouter> jackPortRouter;
};
} // namespace fondline
