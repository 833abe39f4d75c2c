#pragma once

#include "MidiOutRouter.h"
#include "MidiOutputDeviceList.h"
#include "MidiOutputSlots.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace fondline
{
/** The content of the application's "MIDI Out" window: for the bass-line
    output and the other-notes output, a device box, a channel box and a
    program box that sends a program change, plus a status line.

    Everything it changes belongs to the application and is lent by
    reference: the output slots (a device chosen here replaces the slot's
    device at once, under the slots' lock, so the router sees it with the
    next message; the router first lets go of the old device, ending what it
    left sounding there), the channels and the device names (saved by the
    application). The device boxes list the devices the list offers when the
    window is built (or refreshed); a choice is looked up by name in the list
    as it is then.
*/
class MidiOutSelectorComponent : public juce::Component, private juce::ComboBox::Listener
{
public:
    /** Clears the status line some time after a program change (3 s): a
        thread waits, then the message thread empties the label. Starting it
        again restarts the wait. */
    class StopMessageThread : public juce::Thread, private juce::AsyncUpdater
    {
    public:
        explicit StopMessageThread (juce::Label& label, int delayMs = 3000);
        ~StopMessageThread() override;

        /** Starts (or restarts) the wait. Message thread. */
        void restart();

    private:
        void run() override;
        void handleAsyncUpdate() override;

        juce::Label& label;
        const int delayMs;
    };

    /** router is the one that sends through outputs; it must outlive the component. */
    MidiOutSelectorComponent (MidiOutputSlots& outputs, MidiOutputDeviceList& devices, MidiOutRouter& router,
                              std::atomic<int>& bassChannel, std::atomic<int>& otherNotesChannel,
                              juce::String& bassOutputName, juce::String& otherNotesOutputName);
    ~MidiOutSelectorComponent() override;

    /** Sends a program change for a program box's item text ("1".."128"; 128
        sends 0) on the channel, clamped to 1..16, if the slot holds a device,
        and says so on the status line. */
    void sendProgramChangeMessage (std::unique_ptr<MidiOutputDevice>& output, const juce::String& itemText,
                                   int channel);

    /** Lists the devices available now in both device boxes, each showing
        its stored name when that device is present; opens and closes
        nothing. For the application to call when it shows the window, so
        that a device plugged in since start-up can be chosen. */
    void refreshDeviceLists();

    static constexpr const char* noneItem = "<< none >>";

private:
    /** One output's boxes and the application's values they edit. */
    struct OutputRow
    {
        OutputRow (std::unique_ptr<MidiOutputDevice>& slotToUse, std::atomic<int>& channelToUse,
                   juce::String& nameToUse)
            : slot (slotToUse), channel (channelToUse), name (nameToUse)
        {
        }

        std::unique_ptr<MidiOutputDevice>& slot;
        std::atomic<int>& channel;
        juce::String& name;
        juce::ComboBox deviceBox, channelBox, programBox;
        juce::Label deviceLabel, channelLabel, programLabel;
    };

    void comboBoxChanged (juce::ComboBox* box) override;
    void buildRow (OutputRow& row, const juce::String& caption, int y, const juce::StringArray& componentNames,
                   const juce::Array<juce::MidiDeviceInfo>& list);
    void fillDeviceBox (OutputRow& row, const juce::Array<juce::MidiDeviceInfo>& list);
    void chooseDevice (OutputRow& row);

    MidiOutputSlots& outputs;
    MidiOutputDeviceList& devices;
    MidiOutRouter& router;
    OutputRow bassRow, otherNotesRow;
    juce::Label statusLabel { "message", "\n" };
    std::unique_ptr<StopMessageThread> messageClearer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiOutSelectorComponent)
};
} // namespace fondline
