/*
 * Builds the MIDI Out window's two rows of device, channel and program boxes and turns each box
 * change into a change of the application's values. A device choice goes through the router and
 * the slots, a channel choice stores the channel, and a program choice sends a program change.
 * Both rows are built in the constructor from one snapshot of the device list, and
 * refreshDeviceLists later refills only the device boxes. A program change writes to the status
 * label; StopMessageThread then waits on its own thread and clears the label through an async
 * update on the message thread.
 */
#include "MidiOutSelectorComponent.h"

#include <algorithm>

namespace fondline
{
MidiOutSelectorComponent::StopMessageThread::StopMessageThread (juce::Label& labelToClear, int delay)
    : juce::Thread ("stop message thread"), label (labelToClear), delayMs (delay)
{
}

MidiOutSelectorComponent::StopMessageThread::~StopMessageThread()
{
    // The thread is stopped before the update is cancelled, so a wait that ends during destruction
    // cannot queue a label clear that runs after this object is gone.
    stopThread (2000);
    cancelPendingUpdate();
}

void MidiOutSelectorComponent::StopMessageThread::restart()
{
    // Any running wait is stopped and its queued clear dropped, so the new delay counts from this
    // call.
    stopThread (2000);
    cancelPendingUpdate();
    startThread();
}

void MidiOutSelectorComponent::StopMessageThread::run()
{
    // The wait can return early when the thread is stopped; the exit check then keeps a stopped
    // wait from clearing the label.
    wait (delayMs);
    if (! threadShouldExit())
        triggerAsyncUpdate();
}

void MidiOutSelectorComponent::StopMessageThread::handleAsyncUpdate()
{
    // Runs on the message thread, where the label may be touched.
    label.setText ({}, juce::dontSendNotification);
}

//==============================================================================
MidiOutSelectorComponent::MidiOutSelectorComponent (MidiOutputSlots& outputsToUse, MidiOutputDeviceList& deviceList,
                                                    MidiOutRouter& routerToUse, std::atomic<int>& bassChannel,
                                                    std::atomic<int>& otherNotesChannel, juce::String& bassOutputName,
                                                    juce::String& otherNotesOutputName)
    : outputs (outputsToUse), devices (deviceList), router (routerToUse),
      bassRow (outputsToUse.bass, bassChannel, bassOutputName),
      otherNotesRow (outputsToUse.otherNotes, otherNotesChannel, otherNotesOutputName)
{
    // One snapshot feeds both rows, so both device boxes list the same devices under the same item
    // ids.
    const auto list = devices.getAvailableDevices();
    buildRow (bassRow, TRANS ("MIDI Out for Fondline:"), 24,
              { "MIDI Out Fondline Box", "Channel Fondline Box", "program Fondline Box" }, list);
    buildRow (otherNotesRow, TRANS ("MIDI Out for other notes:"), 64,
              { "new combo box", "Channel No Fondline Box", "program No Fondline Box" }, list);

    addAndMakeVisible (statusLabel);
    statusLabel.setBounds (416, 96, 240, 24);

    messageClearer = std::make_unique<StopMessageThread> (statusLabel);
    setSize (680, 130);
}

MidiOutSelectorComponent::~MidiOutSelectorComponent() = default;

void MidiOutSelectorComponent::buildRow (OutputRow& row, const juce::String& caption, int y,
                                         const juce::StringArray& componentNames,
                                         const juce::Array<juce::MidiDeviceInfo>& list)
{
    const auto addLabel = [this, y] (juce::Label& label, const juce::String& text, int x, int width)
    {
        label.setText (text, juce::dontSendNotification);
        label.setColour (juce::Label::textColourId, juce::Colours::black);
        label.setBounds (x, y, width, 24);
        addAndMakeVisible (label);
    };
    const auto addBox = [this, y] (juce::ComboBox& box, const juce::String& name, int x, int width)
    {
        box.setName (name);
        box.setBounds (x, y, width, 24);
        addAndMakeVisible (box);
    };

    addLabel (row.deviceLabel, caption, 0, 174);
    addBox (row.deviceBox, componentNames[0], 176, 150);
    addLabel (row.channelLabel, TRANS ("channel:"), 336, 70);
    addBox (row.channelBox, componentNames[1], 408, 46);
    addLabel (row.programLabel, TRANS ("program:"), 480, 70);
    addBox (row.programBox, componentNames[2], 552, 96);

    // The device box is filled before any listener is added, and without notification, so building
    // the rows opens no device.
    fillDeviceBox (row, list);

    // Each channel item's id equals its channel number, so the selected id is the channel itself.
    for (int channel = 1; channel <= 16; ++channel)
        row.channelBox.addItem (juce::String (channel), channel);

    // Item "<< none >>" has id 1 and index 0; program n has id n + 1 and index n, so any index
    // above 0 is a program.
    row.programBox.addItem (noneItem, 1);
    for (int program = 1; program <= 128; ++program)
        row.programBox.addItem (juce::String (program), program + 1);

    for (auto* box : { &row.deviceBox, &row.channelBox, &row.programBox })
        box->addListener (this);

    // Delivered later, the change runs the channel handling, which leaves the
    // program box on "<< none >>".
    row.channelBox.setSelectedId (row.channel.load(), juce::sendNotificationAsync);
}

void MidiOutSelectorComponent::fillDeviceBox (OutputRow& row, const juce::Array<juce::MidiDeviceInfo>& list)
{
    // Refilling sends no notification, so comboBoxChanged does not run and no device is closed or
    // reopened.
    row.deviceBox.clear (juce::dontSendNotification);
    row.deviceBox.addItem (noneItem, 1);
    // The box stays on "<< none >>" when the stored name is not listed now, while row.name keeps
    // that name.
    row.deviceBox.setSelectedId (1, juce::dontSendNotification);
    for (int i = 0; i < list.size(); ++i)
    {
        // Ids start at 2 because id 1 is "<< none >>": list entry 0 gets id 2.
        row.deviceBox.addItem (list[i].name, i + 2);
        if (list[i].name == row.name)
            row.deviceBox.setSelectedId (i + 2, juce::dontSendNotification);
    }
}

void MidiOutSelectorComponent::refreshDeviceLists()
{
    const auto list = devices.getAvailableDevices();
    fillDeviceBox (bassRow, list);
    fillDeviceBox (otherNotesRow, list);
}

void MidiOutSelectorComponent::comboBoxChanged (juce::ComboBox* box)
{
    for (auto* row : { &bassRow, &otherNotesRow })
    {
        if (box == &row->deviceBox)
        {
            chooseDevice (*row);
        }
        else if (box == &row->channelBox)
        {
            // The selected id is the channel 1..16, or 0 when nothing is selected; each user of
            // the value clamps it.
            row->channel = row->channelBox.getSelectedId();
            // The program box goes back to "<< none >>" without notification, so no program change
            // is sent, and choosing the same program afterwards still counts as a change.
            row->programBox.setSelectedItemIndex (0, juce::dontSendNotification);
        }
        else if (box == &row->programBox && row->programBox.getSelectedItemIndex() > 0)
        {
            sendProgramChangeMessage (row->slot, row->programBox.getText(), row->channel.load());
        }
    }
}

void MidiOutSelectorComponent::chooseDevice (OutputRow& row)
{
    // The router lets go of the old device (its notes end, pedal up, All
    // Notes Off), which then closes before the new one opens (a device may
    // not open twice); closing and opening happen outside the lock, so the
    // router waits only for the swaps.
    router.takeDevice (row.slot).reset();

    // The name is stored even when no device of that name opens, so it is saved. The slot is
    // already empty after takeDevice, so exchange returns nothing to close.
    row.name = row.deviceBox.getText();
    outputs.exchange (row.slot, devices.openDeviceNamed (row.name));

    // The new device has not received a program yet, so the program box shows none.
    row.programBox.setSelectedItemIndex (0, juce::dontSendNotification);
}

void MidiOutSelectorComponent::sendProgramChangeMessage (std::unique_ptr<MidiOutputDevice>& output,
                                                         const juce::String& itemText, int channel)
{
    {
        // The lock keeps the router and the selector from replacing or closing the device during
        // the send.
        const juce::ScopedLock hold (outputs.lock);
        if (output == nullptr)
            return;

        // Item text "5" sends program 5, and "128" sends 0.
        const int program = itemText.getIntValue() % 128;
        // A channel of 0, from an empty channel box, is sent on channel 1.
        output->sendMessageNow (juce::MidiMessage::programChange (std::clamp (channel, 1, 16), program));
    }

    // The status line is set after the lock is released.
    statusLabel.setText (TRANS ("MIDI program change message sent."), juce::dontSendNotification);
    messageClearer->restart();
}
} // namespace fondline
