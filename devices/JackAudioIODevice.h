#pragma once

#include "JackMidiPorts.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <vector>

namespace fondline
{
/** The program's JACK client as an audio device: one client that carries the
    audio outputs ("out_1", "out_2", ..., one per input port of the client it
    plays to, connected to those the device manager asks for) and the MIDI
    ports "midi_in", "bass_out" and "keys_out", all served by one process
    callback, so that MIDI events keep their frames within the audio blocks.

    Each cycle hands "midi_in" to the ports' listener, then renders the audio
    through the device's callback, then closes the output ports' cycles.

    When the server changes its period, the callback is stopped and started
    again on the message thread (so that the player prepares for the new
    block size); the cycles in between play silence.

    When the server goes away, the device says so (serverWentAway, and
    getLastError says why), stops its callback on the message thread and is
    closed; a new device must be made once the server is back. Closing
    deactivates the client; the device's destruction unregisters its ports
    and closes the client. */
class JackAudioIODevice : public juce::AudioIODevice, private juce::AsyncUpdater
{
public:
    /** Opens the client clientName (without starting a server) and registers
        its ports; a device without a server has no client, and open says so. */
    JackAudioIODevice (const juce::String& clientName, const juce::String& outputClientName, JackMidiPorts& ports);
    ~JackAudioIODevice() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override { return getCurrentBufferSizeSamples(); }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate,
                       int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return deviceIsOpen && ! serverGone; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override;

    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputChannels; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override { return 0; }
    int getXRunCount() const noexcept override { return xruns.load (std::memory_order_relaxed); }

    /** True once the server has shut the client down. */
    bool serverWentAway() const noexcept { return serverGone.load(); }

    /** The client whose audio inputs the outputs play to ("system"). */
    const juce::String outputClientName;

private:
    static int processCallback (jack_nframes_t numFrames, void* device);
    static int xrunCallback (void* device);
    static void shutdownCallback (jack_status_t code, const char* reason, void* device);

    void process (int numFrames) noexcept;
    void handleAsyncUpdate() override;
    juce::String serverStoppedMessage() const;
    bool clientUsable() const noexcept { return client != nullptr && ! serverGone; }

    jack_client_t* client = nullptr;
    JackMidiPorts& midiPorts;
    jack_port_t* midiInput = nullptr;
    jack_port_t* bassOutput = nullptr;
    jack_port_t* keysOutput = nullptr;
    std::vector<jack_port_t*> audioOutputs;
    /** The full names of the ports audioOutputs play to, in order. */
    juce::StringArray destinations;

    bool deviceIsOpen = false;
    juce::String lastError;
    juce::BigInteger activeOutputChannels;
    /** The active outputs' buffers, refilled at each cycle. */
    std::vector<float*> activeBuffers;

    juce::AudioIODeviceCallback* callback = nullptr;
    juce::SpinLock callbackLock;

    /** The block size the callback was started with; 0 while none runs. */
    std::atomic<int> startedBlockSize { 0 };
    std::atomic<bool> restartNeeded { false };

    std::atomic<bool> serverGone { false };
    /** Why the server shut the client down, written once by JACK's thread
        before serverGone is set. */
    std::array<char, 256> shutdownReason {};
    std::atomic<int> xruns { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackAudioIODevice)
};
} // namespace fondline
