#pragma once

#include "app/FondlineStandAloneApplication.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <vector>

namespace fondline
{
/** Points HOME at a fresh folder for the life of the object, so the
    application's settings file lands there, and points JACK at a server that
    does not exist, so no test depends on a sound server. */
class TemporaryHome
{
public:
    TemporaryHome()
    {
        folder.createDirectory();
        if (const char* home = std::getenv ("HOME"))
            previousHome = home;
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("JACK_DEFAULT_SERVER", ("fondline-none-" + juce::Uuid().toString()).toRawUTF8(), 1);
        setenv ("JACK_NO_START_SERVER", "1", 1);
    }

    ~TemporaryHome()
    {
        setenv ("HOME", previousHome.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::File settingsFile() const { return folder.getChildFile (".Fondline/Fondline.settings"); }

    /** The settings file's keys and values, empty when it does not parse. */
    juce::StringPairArray readSettings() const
    {
        juce::StringPairArray values;
        if (const auto xml = juce::parseXML (settingsFile()))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            {
                // A value holding XML is stored as a child element.
                const auto* child = value->getFirstChildElement();
                values.set (value->getStringAttribute ("name"),
                            child != nullptr
                                ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                : value->getStringAttribute ("val"));
            }
        return values;
    }

    /** Settings whose audio device, chosen last time, is JACK's "system". */
    void chooseJackDevice() const
    {
        juce::StringPairArray values;
        values.set ("audioDeviceState", "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\"/>");
        writeSettings (values);
    }

    void writeSettings (const juce::StringPairArray& values) const
    {
        juce::XmlElement root ("PROPERTIES");
        for (const auto& key : values.getAllKeys())
        {
            auto* value = root.createNewChildElement ("VALUE");
            value->setAttribute ("name", key);
            value->setAttribute ("val", values[key]);
        }
        settingsFile().getParentDirectory().createDirectory();
        root.writeTo (settingsFile());
    }

    juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("fondline-home-" + juce::Uuid().toString()) };

private:
    juce::String previousHome;
};

/** The application as JUCE would run it, started and shut down by hand; it
    counts the quit requests instead of stopping a message loop, and sees the
    MIDI input devices the test plugs in (none at first). */
struct TestApplication : FondlineStandAloneApplication
{
    void systemRequestedQuit() override { ++quitRequests; }

    juce::Array<juce::MidiDeviceInfo> availableMidiInputs() override { return midiInputs; }

    juce::Array<juce::MidiDeviceInfo> midiInputs;

    MainWindow& window() { return *getMainWindow(); }

    int quitRequests = 0;
};

/** A sound card that is never opened: it only tells the player its rate,
    block size and channels. */
class FakeAudioDevice : public juce::AudioIODevice
{
public:
    FakeAudioDevice() : juce::AudioIODevice ("fake", "fake") {}

    juce::StringArray getOutputChannelNames() override { return { "1", "2" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    static constexpr int blockSize = 512;
};

/** Runs a player's audio callback as the device would, one block at a time. */
struct PlayerDriver
{
    explicit PlayerDriver (juce::AudioProcessorPlayer& playerToDrive) : player (playerToDrive)
    {
        player.audioDeviceAboutToStart (&device);
    }

    ~PlayerDriver() { player.audioDeviceStopped(); }

    void block()
    {
        float* channels[] = { left.data(), right.data() };
        player.audioDeviceIOCallbackWithContext (nullptr, 0, channels, 2, FakeAudioDevice::blockSize, {});
    }

    juce::AudioProcessorPlayer& player;
    FakeAudioDevice device;
    std::vector<float> left = std::vector<float> (FakeAudioDevice::blockSize),
                       right = std::vector<float> (FakeAudioDevice::blockSize);
};

/** A message stamped now, as a MIDI input stamps what it receives. */
inline juce::MidiMessage stampedNow (juce::MidiMessage message)
{
    message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    return message;
}
} // namespace fondline
