#pragma once

#include <juce_core/juce_core.h>

#include <jack/jack.h>

#include <memory>

namespace fondline
{
/** Starts a program with its output thrown away: a pipe nobody reads would
    stall it once full, and a closed output would break its writes. */
bool startQuietly (juce::ChildProcess& process, const juce::StringArray& command);

/** A JACK server of its own on the dummy backend: 48 kHz, 64-frame periods.
    JACK_DEFAULT_SERVER names it for the life of the object. It runs
    synchronously, waiting up to ten seconds for its clients: on a loaded
    machine a period takes longer, but no client misses one.

    JACK registers at most eight servers at a time, and a server that dies
    without stopping leaves its entry behind unless a server of the same name
    takes it over. So the names come from a small fixed set, and the server is
    stopped with SIGTERM. A test process holds its name's lock for the
    server's life: tests running side by side never share a server.

    Servers of two test processes that start and serve at the same time have
    been seen to fail a client now and then (the device cannot open): one
    process at a time has a server, the others wait for it. */
class JackServer
{
public:
    JackServer();
    ~JackServer();

    /** Stops the server, as a user quitting it does; start brings it back
        under the same name. */
    void stop();
    bool start();

    /** A client of this server, waiting while the server comes up. Null when
        the server is gone, or when it took the client in and never answered:
        jackd can hang a client that connects while it is still starting. */
    jack_client_t* connect (const char* clientName) const;

    bool running = false;
    juce::String name;

    static constexpr int sampleRate = 48000, period = 64;
    /** An open that takes longer than this to fail marks the server as stuck. */
    static constexpr double slowFailureMs = 2000.0;

private:
    juce::InterProcessLock oneAtATime { "fondline-jack-tests" };
    std::unique_ptr<juce::InterProcessLock> slotLock;
    juce::File pidFile;
    mutable juce::ChildProcess process;
};
} // namespace fondline
