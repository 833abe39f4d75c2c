/*
 * Wraps one JACK client as a JUCE audio device. The constructor opens the client and registers one
 * audio output per input port of the target client, plus the three MIDI ports; open activates the
 * client and connects the chosen outputs, and close deactivates it. On each cycle JACK's real-time
 * thread calls process, which feeds incoming MIDI to the listener and renders audio through the
 * callback under a try-lock that start and stop also take. Period changes and server shutdown are
 * noticed on JACK's threads and handled later on the message thread by handleAsyncUpdate.
 */
#include "JackAudioIODevice.h"

#include <jack/midiport.h>

#include <cstring>

namespace fondline
{
namespace
{
/** The audio input ports of one client, by full name, in the server's order. */
juce::StringArray audioInputsOf (jack_client_t* client, const juce::String& clientName)
{
    juce::StringArray names;
    // jack_get_ports returns a null-terminated array of "client:port" names, or null when no port
    // matches; the owner is the text before the first colon, so "system:playback_1" belongs to
    // "system".
    if (const char** ports = jack_get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput))
    {
        for (auto** port = ports; *port != nullptr; ++port)
        {
            const auto name = juce::String (juce::CharPointer_UTF8 (*port));
            if (name.upToFirstOccurrenceOf (":", false, false) == clientName)
                names.add (name);
        }
        // The array is owned by libjack and must be released with jack_free.
        jack_free (ports);
    }
    return names;
}
} // namespace

JackAudioIODevice::JackAudioIODevice (const juce::String& clientName, const juce::String& outputClient,
                                      JackMidiPorts& ports)
    : juce::AudioIODevice (outputClient, "JACK"), outputClientName (outputClient), midiPorts (ports)
{
    jack_status_t status {};
    // JackNoStartServer makes the open fail when no server runs; client then stays null,
    // clientUsable is false, and open returns this error.
    client = jack_client_open (clientName.toRawUTF8(), JackNoStartServer, &status);
    if (client == nullptr)
    {
        lastError = juce::translate ("No JACK server is running");
        return;
    }

    destinations = audioInputsOf (client, outputClientName);
    // Output i, named "out_" + (i + 1), pairs with destinations[i]; open relies on that pairing
    // when it connects, and the destructor skips any port that failed to register.
    for (int channel = 1; channel <= destinations.size(); ++channel)
        audioOutputs.push_back (jack_port_register (client, ("out_" + juce::String (channel)).toRawUTF8(),
                                                    JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
    // Sized once here for every output, so that process never allocates.
    activeBuffers.resize (audioOutputs.size());

    midiInput = jack_port_register (client, JackMidiPorts::inputName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    bassOutput =
        jack_port_register (client, JackMidiPorts::bassOutputName, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    keysOutput =
        jack_port_register (client, JackMidiPorts::keysOutputName, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
}

JackAudioIODevice::~JackAudioIODevice()
{
    close();
    // The client is already deactivated at this point, so cancelling the update keeps a restart or
    // shutdown request that is still queued from running on a destroyed device.
    cancelPendingUpdate();

    // A client whose server went away is left alone: closing it would talk to
    // nobody, and could wait for an answer forever.
    if (clientUsable())
    {
        for (auto* port : audioOutputs)
            if (port != nullptr)
                jack_port_unregister (client, port);
        for (auto* port : { midiInput, bassOutput, keysOutput })
            if (port != nullptr)
                jack_port_unregister (client, port);
        jack_client_close (client);
    }
}

//==============================================================================
juce::StringArray JackAudioIODevice::getOutputChannelNames()
{
    juce::StringArray names;
    // Strips the client prefix, keeping the outputs' order: "system:playback_1" becomes
    // "playback_1".
    for (const auto& destination : destinations)
        names.add (destination.fromFirstOccurrenceOf (":", false, false));
    return names;
}

juce::Array<double> JackAudioIODevice::getAvailableSampleRates()
{
    // The server fixes the rate and the period, so the only values offered are the current ones.
    if (! clientUsable())
        return {};
    return { static_cast<double> (jack_get_sample_rate (client)) };
}

juce::Array<int> JackAudioIODevice::getAvailableBufferSizes()
{
    if (! clientUsable())
        return {};
    return { static_cast<int> (jack_get_buffer_size (client)) };
}

int JackAudioIODevice::getCurrentBufferSizeSamples()
{
    return clientUsable() ? static_cast<int> (jack_get_buffer_size (client)) : 0;
}

double JackAudioIODevice::getCurrentSampleRate()
{
    return clientUsable() ? static_cast<double> (jack_get_sample_rate (client)) : 0.0;
}

int JackAudioIODevice::getOutputLatencyInSamples()
{
    if (! clientUsable())
        return 0;

    // Takes the worst playback latency over all outputs, since they all play in the same cycle.
    jack_nframes_t latency = 0;
    for (auto* port : audioOutputs)
    {
        jack_latency_range_t range {};
        jack_port_get_latency_range (port, JackPlaybackLatency, &range);
        latency = std::max (latency, range.max);
    }
    return static_cast<int> (latency);
}

//==============================================================================
juce::String JackAudioIODevice::open (const juce::BigInteger&, const juce::BigInteger& outputChannels, double, int)
{
    // The requested rate and block size are ignored because the server decides them.
    if (! clientUsable())
        return getLastError();

    // Closing first deactivates a client that is already running; JACK accepts the callbacks below
    // only while the client is inactive.
    close();
    lastError.clear();

    activeOutputChannels.clear();
    // Only bits below the number of outputs are kept, so requests for channels that do not exist
    // are dropped.
    for (int channel = 0; channel < (int)audioOutputs.size(); ++channel)
        if (outputChannels[channel])
            activeOutputChannels.setBit (channel);

    midiPorts.bassOutput.discardQueued();
    midiPorts.keysOutput.discardQueued();

    jack_set_process_callback (client, processCallback, this);
    jack_set_xrun_callback (client, xrunCallback, this);
    jack_on_info_shutdown (client, shutdownCallback, this);
    // After a failed activation deviceIsOpen stays false, so isOpen reports closed and start does
    // nothing.
    if (jack_activate (client) != 0)
    {
        lastError = juce::translate ("The JACK client could not be activated");
        return lastError;
    }
    deviceIsOpen = true;

    // Connections are made only once the client is active; open succeeds whatever jack_connect
    // returns.
    for (int channel = 0; channel < (int)audioOutputs.size(); ++channel)
        if (activeOutputChannels[channel])
            jack_connect (client, jack_port_name (audioOutputs[(size_t)channel]), destinations[channel].toRawUTF8());

    midiPorts.open = true;
    return {};
}

void JackAudioIODevice::close()
{
    // Stopping first lets the callback hear audioDeviceStopped before the client is deactivated;
    // deactivation only happens if open succeeded, so calling close twice is harmless.
    stop();
    midiPorts.open = false;

    if (deviceIsOpen && clientUsable())
        jack_deactivate (client);

    deviceIsOpen = false;
}

void JackAudioIODevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if (! isOpen() || newCallback == callback)
        return;

    // The new callback is prepared outside the lock, so the real-time thread never waits on this
    // and never meets an unprepared callback.
    if (newCallback != nullptr)
        newCallback->audioDeviceAboutToStart (this);

    auto* const oldCallback = callback;
    {
        const juce::SpinLock::ScopedLockType hold (callbackLock);
        callback = newCallback;
        startedBlockSize = newCallback != nullptr ? getCurrentBufferSizeSamples() : 0;
    }

    // The swap happens under the lock that process holds while it renders, so the old callback is
    // no longer being called when it is told it stopped.
    if (oldCallback != nullptr)
        oldCallback->audioDeviceStopped();
}

void JackAudioIODevice::stop()
{
    auto* const oldCallback = callback;
    {
        const juce::SpinLock::ScopedLockType hold (callbackLock);
        callback = nullptr;
        startedBlockSize = 0;
    }

    if (oldCallback != nullptr)
        oldCallback->audioDeviceStopped();
}

//==============================================================================
int JackAudioIODevice::processCallback (jack_nframes_t numFrames, void* device)
{
    // Returning 0 keeps the client running; JACK treats a non-zero result as failure.
    static_cast<JackAudioIODevice*> (device)->process (static_cast<int> (numFrames));
    return 0;
}

int JackAudioIODevice::xrunCallback (void* device)
{
    ++static_cast<JackAudioIODevice*> (device)->xruns;
    return 0;
}

void JackAudioIODevice::shutdownCallback (jack_status_t, const char* reason, void* device)
{
    auto& self = *static_cast<JackAudioIODevice*> (device);
    // At most size - 1 bytes are copied and the last byte stays zero, so the reason is always
    // terminated; a 300-character reason keeps its first 255.
    if (reason != nullptr)
        std::strncpy (self.shutdownReason.data(), reason, self.shutdownReason.size() - 1);
    self.serverGone = true;
    self.midiPorts.open = false;
    // The rest is deferred because stopping calls into the audio callback, which belongs on the
    // message thread.
    self.triggerAsyncUpdate();
}

void JackAudioIODevice::handleAsyncUpdate()
{
    if (serverGone)
    {
        // The process callback runs no more: the callback learns that the
        // audio stopped, and the device is closed.
        stop();
        // No deactivation is attempted, because the client can no longer be used.
        deviceIsOpen = false;
        return;
    }

    // The flag is cleared before the restart so that a further period change during it asks again;
    // restarting lets start prepare the callback with the new size.
    if (restartNeeded.exchange (false) && callback != nullptr)
    {
        auto* const running = callback;
        stop();
        start (running);
    }
}

juce::String JackAudioIODevice::getLastError()
{
    return serverGone ? serverStoppedMessage() : lastError;
}

juce::String JackAudioIODevice::serverStoppedMessage() const
{
    auto message = juce::translate ("The JACK server stopped");
    // When JACK gave no reason the buffer is still empty and the message has no parentheses.
    if (shutdownReason[0] != 0)
        message << " (" << juce::String (juce::CharPointer_UTF8 (shutdownReason.data())) << ")";
    return message;
}

void JackAudioIODevice::process (int numFrames) noexcept
{
    const auto frames = static_cast<jack_nframes_t> (numFrames);
    auto& bass = midiPorts.bassOutput;
    auto& keys = midiPorts.keysOutput;
    // The output ports get this cycle's buffers before the listener runs and are ended after
    // rendering, so anything sent in between belongs to this cycle.
    bass.beginCycle (jack_port_get_buffer (bassOutput, frames));
    keys.beginCycle (jack_port_get_buffer (keysOutput, frames));

    // The listener is read once per cycle, so every event in the cycle goes to the same one.
    auto* const listener = midiPorts.listener.load (std::memory_order_acquire);
    if (listener != nullptr)
        listener->jackCycleStarts (numFrames);

    void* const input = jack_port_get_buffer (midiInput, frames);
    const auto numEvents = jack_midi_get_event_count (input);
    for (uint32_t index = 0; index < numEvents; ++index)
    {
        jack_midi_event_t event {};
        if (jack_midi_event_get (&event, input, index) != 0 || listener == nullptr)
            continue;
        // Each event's frame offset is passed to the outputs, so replies sent from the listener
        // keep the timing of the input.
        bass.setFrame (event.time);
        keys.setFrame (event.time);
        listener->handleJackMidiInput (event.buffer, static_cast<int> (event.size), static_cast<int> (event.time));
    }

    // The outputs the device manager did not ask for play silence.
    int numActive = 0;
    // Active buffers are packed: with four outputs where channels 0 and 2 are active,
    // activeBuffers holds out_1 and out_3, numActive is 2, and out_2 and out_4 are cleared.
    for (int channel = 0; channel < (int)audioOutputs.size(); ++channel)
    {
        auto* const buffer = static_cast<float*> (jack_port_get_buffer (audioOutputs[(size_t)channel], frames));
        if (activeOutputChannels[channel])
            activeBuffers[(size_t)numActive++] = buffer;
        else
            juce::FloatVectorOperations::clear (buffer, numFrames);
    }

    bool rendered = false;
    {
        // Start and stop hold the lock for an instant: a cycle that meets
        // them plays silence rather than wait.
        const juce::SpinLock::ScopedTryLockType hold (callbackLock);
        // If the callback was started with 256 frames and the server now runs 512, no rendering
        // takes place and exactly one restart is queued; the exchange keeps later mismatched
        // cycles from queueing more.
        if (hold.isLocked() && callback != nullptr && numFrames != startedBlockSize.load())
        {
            // A new period: the callback was prepared for another block size.
            if (! restartNeeded.exchange (true))
                triggerAsyncUpdate();
        }
        else if (hold.isLocked() && callback != nullptr && numActive > 0)
        {
            callback->audioDeviceIOCallbackWithContext (nullptr, 0, activeBuffers.data(), numActive, numFrames, {});
            rendered = true;
        }
    }
    // This covers a busy lock, no callback and a block size mismatch.
    if (! rendered)
        for (int channel = 0; channel < numActive; ++channel)
            juce::FloatVectorOperations::clear (activeBuffers[(size_t)channel], numFrames);

    bass.endCycle();
    keys.endCycle();
}
} // namespace fondline
