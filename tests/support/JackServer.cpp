#include "JackServer.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

namespace fondline
{
bool startQuietly (juce::ChildProcess& process, const juce::StringArray& command)
{
    juce::StringArray quoted;
    for (const auto& argument : command)
        quoted.add (argument.quoted ('\''));
    return process.start (juce::StringArray { "sh", "-c", "exec " + quoted.joinIntoString (" ") + " >/dev/null 2>&1" },
                          0);
}

namespace
{
/** Ends every jackd serving under name: with the name's lock held, such a
    server is an orphan of a test process that was killed, and one that was
    stopped or wedged would take every client of the name down with it. */
void endOrphanedServers (const juce::String& name)
{
    juce::Array<int> orphans;
    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const int pid = entry.getFile().getFileName().getIntValue();
        if (pid <= 0)
            continue;
        // The arguments, each ended by a zero byte (the file tells no size).
        std::ifstream file (entry.getFile().getChildFile ("cmdline").getFullPathName().toStdString(), std::ios::binary);
        juce::StringArray arguments;
        for (std::string argument; std::getline (file, argument, '\0');)
            arguments.add (juce::String::fromUTF8 (argument.c_str()));
        const int nameFlag = arguments.indexOf ("-n");
        if (! arguments.isEmpty() && juce::File (arguments[0]).getFileName() == "jackd" && nameFlag >= 0
            && arguments[nameFlag + 1] == name)
            orphans.add (pid);
    }
    for (const int pid : orphans)
        ::kill (pid, SIGKILL);
    for (int wait = 0; wait < 100 && ! orphans.isEmpty(); ++wait)
    {
        orphans.removeIf ([] (int pid) { return ! juce::File ("/proc/" + juce::String (pid)).isDirectory(); });
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
}
} // namespace

JackServer::JackServer()
{
    // A JACK test takes well under a minute; past four, go ahead anyway.
    oneAtATime.enter (240000);
    for (int slot = 1; slot <= 6 && ! running; ++slot)
    {
        name = "fondline-test-" + juce::String (slot);
        slotLock = std::make_unique<juce::InterProcessLock> (name);
        if (! slotLock->enter (0))
            continue;
        endOrphanedServers (name);
        pidFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name + ".pid");
        start();
    }
    setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
}

JackServer::~JackServer()
{
    stop();
}

bool JackServer::start()
{
    // A server that never answers the probe is stopped and started again.
    for (int attempt = 0; attempt < 3 && ! running; ++attempt)
    {
        startQuietly (process, { "sh", "-c",
                                 "echo $$ > " + pidFile.getFullPathName() + "; exec jackd -r -S -t 10000 -n " + name
                                     + " -d dummy -r " + juce::String (sampleRate) + " -p " + juce::String (period) });
        if (auto* probe = connect ("probe"))
        {
            jack_client_close (probe);
            running = true;
        }
        else if (process.isRunning())
        {
            process.kill();
            process.waitForProcessToFinish (10000);
        }
    }
    return running;
}

void JackServer::stop()
{
    if (const int pid = pidFile.loadFileAsString().getIntValue(); pid > 0 && process.isRunning())
        ::kill (pid, SIGTERM);
    if (! process.waitForProcessToFinish (10000))
        process.kill();
    pidFile.deleteFile();
    running = false;
}

jack_client_t* JackServer::connect (const char* clientName) const
{
    // An open that fails at once is a server still starting: try again,
    // for at most about ten seconds. One that fails only after a while is a
    // server stuck (for instance waiting on a client that an earlier open
    // half registered): the caller stops it and starts another, instead of
    // asking it again and again.
    const auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };
    for (int attempt = 0; attempt < 200 && process.isRunning(); ++attempt)
    {
        const double asked = now();
        struct Open
        {
            std::atomic<jack_client_t*> client { nullptr };
            juce::WaitableEvent done;
        };
        auto open = std::make_shared<Open>();
        std::thread (
            [open, clientName = std::string (clientName), server = name.toStdString()]
            {
                jack_status_t status {};
                open->client = jack_client_open (
                    clientName.c_str(), jack_options_t (JackNoStartServer | JackServerName), &status, server.c_str());
                open->done.signal();
            })
            .detach();
        if (! open->done.wait (10000))
            return nullptr; // the caller stops this server, which ends the open
        if (auto* client = open->client.load())
            return client;
        if (now() - asked > slowFailureMs)
            return nullptr;
        juce::Thread::sleep (50);
    }
    return nullptr;
}
} // namespace fondline
