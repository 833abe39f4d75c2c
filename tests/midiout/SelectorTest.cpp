/*
 * Tests the window that picks MIDI output devices, channels and programs for the bass and
 * other-notes outputs, and the function that reopens a stored device by name. A fake device list
 * stands in for the system. Each test sets which device names exist, and every opened fake device
 * logs the bytes it is sent, as hex text under its name, while keeping a count of open devices.
 * The fixture owns the slots, channels, names and router that the window borrows, so a test sets
 * them before build(). It then drives the combo boxes and checks the slots, the names and the
 * logged bytes.
 */
#include "midiout/MidiOutSelectorComponent.h"

#include "tests/support/MidiEvents.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using namespace fondline;

namespace
{
/** A device list the test controls: devices appear and disappear, and each
    opened device records what it receives under its name. */
struct FakeDevices : MidiOutputDeviceList
{
    // Each live Device raises its owner's open count when built and lowers it when destroyed, so
    // `open` tells how many outputs the code under test holds at once.
    struct Device : MidiOutputDevice
    {
        Device (FakeDevices& owner, juce::String deviceName) : devices (owner), name (std::move (deviceName))
        {
            ++devices.open;
        }
        ~Device() override { --devices.open; }
        // Bytes are logged as space-separated hex pairs, so a note-on on channel 1 for note 36 at
        // velocity 100 reads "90 24 64".
        void sendMessageNow (const juce::MidiMessage& m) override
        {
            devices.received[name].push_back (
                juce::String::toHexString (m.getRawData(), m.getRawDataSize()).toStdString());
        }
        FakeDevices& devices;
        juce::String name;
    };

    // Every name gets the identifier "id " plus the name, which is the form openDevice matches; a
    // duplicated name is listed once per occurrence.
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
    {
        juce::Array<juce::MidiDeviceInfo> list;
        for (const auto& name : names)
            list.add ({ name, "id " + name });
        return list;
    }

    // Returns the first match, so of two equal names the first opens; a name that has since left
    // `names` yields nullptr, which is the unplugged case.
    std::unique_ptr<MidiOutputDevice> openDevice (const juce::String& identifier) override
    {
        for (const auto& name : names)
            if (identifier == "id " + name)
                return std::make_unique<Device> (*this, name);
        return nullptr;
    }

    juce::StringArray names;
    std::map<juce::String, std::vector<std::string>> received;
    // Count of Device objects alive; the tests expect zero wherever nothing should be held open.
    int open = 0;
};

/** The router's clock in these tests: it stands still. */
struct StillClock : MillisecondClock
{
    // Always 0, so the router sees no time pass between events.
    uint32_t now() const noexcept override { return 0; }
};

/** The application's side: slots, channels and names lent to the window,
    and the router that sends through the slots. */
struct Selector : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    FakeDevices devices;
    MidiOutputSlots outputs;
    std::atomic<int> bassChannel { 1 }, otherNotesChannel { 1 };
    juce::String bassName, otherNotesName;
    std::atomic<int> octaveTranspose { 0 }, lowestNote { 40 };
    std::atomic<Tone> tone { Tone::midiOutput };
    std::atomic<bool> doNotRelease { false };
    StillClock clock;
    // The lambda builds the settings from the fixture's atomics each time it is called, so changes
    // to them reach the router.
    MidiOutRouter router {
        outputs,           bassChannel,
        otherNotesChannel, [&] { return BassLineEngine::Settings { octaveTranspose, lowestNote, tone, doNotRelease }; },
        nullptr,           clock
    };
    std::unique_ptr<MidiOutSelectorComponent> window;

    // The window goes first, then emptying the slots destroys any fake Device still open while
    // `devices`, which each Device refers to, is still alive.
    void TearDown() override
    {
        window.reset();
        outputs.bass.reset();
        outputs.otherNotes.reset();
    }

    void build()
    {
        window = std::make_unique<MidiOutSelectorComponent> (outputs, devices, router, bassChannel, otherNotesChannel,
                                                             bassName, otherNotesName);
        // Settling lets the asynchronous notifications from construction arrive before a test
        // inspects the boxes.
        settle();
    }

    /** Delivers the asynchronous notifications. */
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

    // Searches only direct children, first by component name and then by type; a miss throws,
    // which gtest reports as a failed test instead of a null dereference.
    template <typename Type> Type& child (const juce::String& name)
    {
        for (auto* c : window->getChildren())
            if (c->getName() == name)
                if (auto* typed = dynamic_cast<Type*> (c))
                    return *typed;
        throw std::runtime_error ("no child " + name.toStdString());
    }

    juce::ComboBox& box (const char* name) { return child<juce::ComboBox> (name); }

    // Lists each item as "text=id", e.g. "<< none >>=1", so one comparison checks both the text
    // and the item ID.
    static juce::StringArray itemsOf (juce::ComboBox& b)
    {
        juce::StringArray items;
        for (int i = 0; i < b.getNumItems(); ++i)
            items.add (b.getItemText (i) + "=" + juce::String (b.getItemId (i)));
        return items;
    }
};
} // namespace

TEST_F (Selector, Layout)
{
    build();
    EXPECT_EQ (window->getWidth(), 680);
    EXPECT_EQ (window->getHeight(), 130);

    // Expected bounds of each combo box, found by component name; the Fondline row sits at y 24
    // and the other-notes row at y 64.
    const struct
    {
        const char* name;
        juce::Rectangle<int> bounds;
    } boxes[] = {
        { "MIDI Out Fondline Box", { 176, 24, 150, 24 } },  { "Channel Fondline Box", { 408, 24, 46, 24 } },
        { "program Fondline Box", { 552, 24, 96, 24 } },    { "new combo box", { 176, 64, 150, 24 } },
        { "Channel No Fondline Box", { 408, 64, 46, 24 } }, { "program No Fondline Box", { 552, 64, 96, 24 } },
    };
    for (const auto& b : boxes)
        EXPECT_EQ (box (b.name).getBounds(), b.bounds) << b.name;

    // Labels are compared as "name|text|bounds"; only the status label has a name, "message", and
    // it starts with the text "\n".
    std::vector<std::string> labels;
    for (auto* c : window->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (c))
            labels.push_back (
                (label->getName() + "|" + label->getText() + "|" + label->getBounds().toString()).toStdString());
    EXPECT_EQ (labels, (std::vector<std::string> { "|MIDI Out for Fondline:|0 24 174 24", "|channel:|336 24 70 24",
                                                   "|program:|480 24 70 24", "|MIDI Out for other notes:|0 64 174 24",
                                                   "|channel:|336 64 70 24", "|program:|480 64 70 24",
                                                   "message|\n|416 96 240 24" }));

    const auto program = itemsOf (box ("program Fondline Box"));
    // The program box holds "<< none >>" as ID 1, then "1" to "128" as IDs 2 to 129, so each ID is
    // the program text plus one; in the channel box the ID equals the channel.
    ASSERT_EQ (program.size(), 129);
    EXPECT_EQ (program[0], "<< none >>=1");
    EXPECT_EQ (program[1], "1=2");
    EXPECT_EQ (program[128], "128=129");
    EXPECT_EQ (itemsOf (box ("Channel No Fondline Box")).joinIntoString (" "),
               "1=1 2=2 3=3 4=4 5=5 6=6 7=7 8=8 9=9 10=10 11=11 12=12 13=13 14=14 15=15 16=16");
}

TEST_F (Selector, DeviceBoxesListTheDevicesAndShowTheStoredNames)
{
    build();
    // With no devices, each device box holds only "<< none >>", and it is selected.
    EXPECT_EQ (itemsOf (box ("MIDI Out Fondline Box")), juce::StringArray ("<< none >>=1"));
    EXPECT_EQ (itemsOf (box ("new combo box")), juce::StringArray ("<< none >>=1"));
    EXPECT_EQ (box ("new combo box").getSelectedId(), 1);

    window.reset();
    devices.names = { "Synth A", "Synth B" };
    bassName = "Synth B";
    otherNotesName = "Gone";
    bassChannel = 3;
    otherNotesChannel = 16;
    build();
    // Device IDs start at 2 in list order, so the stored bass name "Synth B" selects ID 3, while
    // "Gone" matches no device and falls back to ID 1.
    EXPECT_EQ (itemsOf (box ("MIDI Out Fondline Box")), juce::StringArray ("<< none >>=1", "Synth A=2", "Synth B=3"));
    EXPECT_EQ (box ("MIDI Out Fondline Box").getSelectedId(), 3);
    EXPECT_EQ (box ("new combo box").getSelectedId(), 1);
    EXPECT_EQ (box ("Channel Fondline Box").getSelectedId(), 3);
    EXPECT_EQ (box ("Channel No Fondline Box").getSelectedId(), 16);
    EXPECT_EQ (box ("program Fondline Box").getSelectedId(), 1);
    EXPECT_EQ (devices.open, 0); // building the window opens nothing
    EXPECT_EQ (bassName, "Synth B");

    // A device plugged in later shows after a refresh, and its stored name
    // selects it; still nothing opens.
    devices.names = { "Gone", "Synth B" };
    window->refreshDeviceLists();
    EXPECT_EQ (itemsOf (box ("new combo box")), juce::StringArray ("<< none >>=1", "Gone=2", "Synth B=3"));
    // After the refresh "Gone" exists at ID 2, so the stored name now selects it.
    EXPECT_EQ (box ("new combo box").getSelectedId(), 2);
    EXPECT_EQ (box ("MIDI Out Fondline Box").getSelectedId(), 3);
    EXPECT_EQ (devices.open, 0);
}

TEST_F (Selector, ChoosingADeviceReopensTheSlot)
{
    devices.names = { "Synth A", "Synth B" };
    build();
    auto& bassBox = box ("MIDI Out Fondline Box");
    auto& program = box ("program Fondline Box");

    // A sync notification runs the change handler inside the call, so the slot and the name can be
    // checked right after it.
    bassBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (bassName, "Synth A");
    ASSERT_NE (outputs.bass, nullptr);
    EXPECT_EQ (devices.open, 1);

    program.setSelectedId (5, juce::dontSendNotification);
    bassBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (bassName, "Synth B");
    EXPECT_EQ (devices.open, 1); // Synth A closed, after letting go of its notes
    // Before Synth A closes it receives controller 64 (sustain) at 0 and controller 123 (all notes
    // off) on the bass channel, and the program box returns to ID 1.
    EXPECT_EQ (devices.received["Synth A"], (std::vector<std::string> { "b0 40 00", "b0 7b 00" }));
    EXPECT_EQ (program.getSelectedId(), 1);
    outputs.bass->sendMessageNow (juce::MidiMessage::noteOn (1, 60, 0.5f));
    EXPECT_EQ (devices.received["Synth B"].size(), 1u);

    // The other output is a slot of its own.
    box ("new combo box").setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (otherNotesName, "Synth A");
    EXPECT_EQ (devices.open, 2);

    // ID 1 closes the slot and stores the "<< none >>" text as the name.
    bassBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (outputs.bass, nullptr);
    EXPECT_EQ (bassName, "<< none >>");
    EXPECT_EQ (devices.open, 1);

    // A device that went away after the window was built opens nothing.
    devices.names = { "Synth A" };
    // The box still lists Synth B from when the window was built; the name is stored even though
    // opening fails, and the slot stays empty.
    bassBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (outputs.bass, nullptr);
    EXPECT_EQ (bassName, "Synth B");
}

TEST_F (Selector, ADeviceChangeEndsWhatTheRouterLeftOnTheOldDeviceAndNothingOfItReachesTheNew)
{
    devices.names = { "Synth A", "Synth B", "Synth C" };
    otherNotesChannel = 3;
    build();
    box ("MIDI Out Fondline Box").setSelectedId (2, juce::sendNotificationSync);
    box ("new combo box").setSelectedId (3, juce::sendNotificationSync);

    // Feeds the router directly, as input from a MIDI device would.
    const auto play = [this] (const juce::MidiMessage& m) { router.handleIncomingMidiMessage (nullptr, m); };
    play (MidiEvents::noteOn (48, 100));
    play (MidiEvents::noteOn (55, 90));
    play (MidiEvents::pedal (true));

    box ("new combo box").setSelectedId (4, juce::sendNotificationSync); // other notes: B to C
    // Synth B had note 55 and the pedal on channel 3 (status 0x92 and 0xB2); switching away sends
    // it a note-off for 55, pedal off and all notes off.
    EXPECT_EQ (devices.received["Synth B"],
               (std::vector<std::string> { "92 37 5a", "b2 40 7f", "82 37 00", "b2 40 00", "b2 7b 00" }));

    play (MidiEvents::noteOff (55));
    play (MidiEvents::pedal (false));
    play (MidiEvents::noteOff (48));
    // The later note-off of 55 is not forwarded to Synth C, which never got its note-on, and only
    // the pedal release reaches it; Synth A, unchanged, sees bass note 36 both start and end.
    EXPECT_EQ (devices.received["Synth C"], (std::vector<std::string> { "b2 40 00" })) << "55 never sounded there";
    EXPECT_EQ (devices.received["Synth A"], (std::vector<std::string> { "90 24 64", "80 24 00" }));
}

TEST_F (Selector, ChannelChangeResetsTheProgramBoxAndSendsNothing)
{
    devices.names = { "Synth A" };
    build();
    box ("new combo box").setSelectedId (2, juce::sendNotificationSync);
    auto& program = box ("program No Fondline Box");
    program.setSelectedId (10, juce::dontSendNotification);

    // Changing a channel writes only that output's shared atomic and resets its program box to "<<
    // none >>" without sending anything.
    box ("Channel No Fondline Box").setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (otherNotesChannel, 5);
    EXPECT_EQ (bassChannel, 1);
    EXPECT_EQ (program.getSelectedId(), 1);
    EXPECT_TRUE (devices.received.empty());
}

TEST_F (Selector, ProgramChangeSendsCnWithTheChosenProgramAndClearsItsStatusAfter3s)
{
    devices.names = { "Synth A" };
    bassChannel = 3;
    build();
    auto& status = child<juce::Label> ("message");
    auto& program = box ("program Fondline Box");

    // With the slot empty the choice sends nothing, and the status keeps its initial "\n".
    program.setSelectedId (2, juce::sendNotificationSync); // no device yet: nothing happens
    EXPECT_EQ (status.getText(), "\n");

    box ("MIDI Out Fondline Box").setSelectedId (2, juce::sendNotificationSync);
    const auto start = juce::Time::getMillisecondCounter();
    program.setSelectedId (2, juce::sendNotificationSync);   // "1"
    program.setSelectedId (129, juce::sendNotificationSync); // "128"
    program.setSelectedId (1, juce::sendNotificationSync);   // "<< none >>"
    // The three choices yield two program-change messages on channel 3 (status byte 0xC2).
    EXPECT_EQ (devices.received["Synth A"], (std::vector<std::string> { "c2 01", "c2 00" }));
    EXPECT_EQ (status.getText(), "MIDI program change message sent.");

    // Polls the message loop in 20 ms steps until the status clears, giving up after 20 s so a
    // timer that never fires fails the test instead of hanging it.
    while (status.getText().isNotEmpty() && juce::Time::getMillisecondCounter() - start < 20000)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (status.getText(), "");
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 3000u);
}

TEST_F (Selector, ProgramChangeClampsTheChannel)
{
    devices.names = { "Synth A" };
    build();
    box ("MIDI Out Fondline Box").setSelectedId (2, juce::sendNotificationSync);
    // Channels outside 1 to 16 are clamped: -4 goes out on channel 1 (0xC0) and 40 on channel 16
    // (0xCF); the program text "5" is sent as data byte 5.
    window->sendProgramChangeMessage (outputs.bass, "5", -4);
    window->sendProgramChangeMessage (outputs.bass, "5", 40);
    EXPECT_EQ (devices.received["Synth A"], (std::vector<std::string> { "c0 05", "cf 05" }));
}

TEST (OpenMidiOutDeviceFromName, OpensTheFirstDeviceOfTheStoredName)
{
    FakeDevices devices;
    // Both "Synth B" entries share one identifier, so the first of them is opened.
    devices.names = { "Synth A", "Synth B", "Synth B" };
    MidiOutputSlots outputs;
    juce::PropertySet settings;
    settings.setValue ("moFondlineName", "Synth B");
    settings.setValue ("moNoFondlineName", "Unplugged");

    juce::String name;
    EXPECT_TRUE (openMIDIoutDeviceFromName (name, settings, "moFondlineName", devices, outputs, outputs.bass));
    EXPECT_EQ (name, "Synth B");
    ASSERT_NE (outputs.bass, nullptr);

    // No match: the slot keeps what it held and the name is kept for saving.
    outputs.otherNotes = devices.openDevice ("id Synth A");
    auto* before = outputs.otherNotes.get();
    EXPECT_FALSE (openMIDIoutDeviceFromName (name, settings, "moNoFondlineName", devices, outputs, outputs.otherNotes));
    EXPECT_EQ (name, "Unplugged");
    EXPECT_EQ (outputs.otherNotes.get(), before);

    // A key absent from the settings leaves the name empty and opens nothing.
    EXPECT_FALSE (openMIDIoutDeviceFromName (name, settings, "missing", devices, outputs, outputs.otherNotes));
    EXPECT_EQ (name, "");
    // Empties both slots so that every fake device closes and the count returns to zero.
    outputs.bass.reset();
    outputs.otherNotes.reset();
    EXPECT_EQ (devices.open, 0);
}
