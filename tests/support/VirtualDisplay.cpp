/*
 * Makes sure the tests have an X display. If DISPLAY already opens one, it is used. Otherwise an
 * Xvfb child is started before main, DISPLAY is pointed at it, and it is stopped when static
 * objects are destroyed. Either way a fixed set of window-manager atoms is interned on the
 * display.
 */
#include "VirtualDisplay.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fondline
{
namespace
{
const char* const windowManagerAtoms[] = {
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "WM_TAKE_FOCUS",
    "WM_CHANGE_STATE",
    "WM_STATE",
    "_NET_WM_PING",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_ALLOWED_ACTIONS",
    "_NET_FRAME_EXTENTS",
    "_NET_WORKAREA",
    "_MOTIF_WM_HINTS",
    "_WIN_HINTS",
    "KWM_WIN_DECORATION",
    "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
    "_XEMBED",
    "_XEMBED_INFO",
};

bool internAtoms()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    for (const auto* atom : windowManagerAtoms)
        XInternAtom (display, atom, False);

    // XSync makes the server answer every request before the connection closes.
    XSync (display, False);
    XCloseDisplay (display);
    return true;
}

class PrivateServer
{
public:
    PrivateServer()
    {
        if (internAtoms())
            return;

        int fds[2];
        if (pipe (fds) != 0)
            return;

        server = fork();
        if (server == 0)
        {
            // The child gets SIGTERM when the test process dies, so Xvfb does not outlive it.
            prctl (PR_SET_PDEATHSIG, SIGTERM);
            close (fds[0]);
            const auto fd = std::to_string (fds[1]);
            // With -displayfd, Xvfb picks a free display number and writes it, ended by a newline,
            // to the pipe. -noreset keeps it from resetting, and so from dropping the interned
            // atoms, when its last client leaves.
            execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                    "-noreset", static_cast<char*> (nullptr));
            // Reached only when Xvfb cannot be run.
            _exit (127);
        }

        close (fds[1]);
        std::string number;
        char c = 0;
        // A failed fork leaves server at -1 and skips the read, and a pipe that closes before any
        // digit also leaves number empty.
        while (server > 0 && read (fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close (fds[0]);

        if (number.empty())
        {
            std::fprintf (stderr, "VirtualDisplay: Xvfb did not start (install the Debian package xvfb)\n");
            return;
        }

        display = ":" + number;
        setenv ("DISPLAY", display.c_str(), 1);
        internAtoms();
    }

    ~PrivateServer()
    {
        if (server <= 0)
            return;

        // A server that does not stop within two seconds is killed: the
        // test's exit must never wait on it.
        kill (server, SIGTERM);
        for (int waited = 0; waited < 200; ++waited)
        {
            if (waitpid (server, nullptr, WNOHANG) == server)
                return;
            usleep (10000);
        }
        kill (server, SIGKILL);
        // The blocking wait reaps the killed child.
        waitpid (server, nullptr, 0);
    }

    std::string display;

private:
    pid_t server = -1;
};

PrivateServer& privateServer()
{
    // A function-local static is built once, on first call, which the namespace-scope reference
    // below forces during static initialisation.
    static PrivateServer instance;
    return instance;
}

// Before main: JUCE and the tests find DISPLAY set.
const auto& startedBeforeMain = privateServer();
} // namespace

const char* VirtualDisplay::name()
{
    const auto* current = std::getenv ("DISPLAY");
    // Empty when no display is set, as when Xvfb did not start.
    return current != nullptr ? current : "";
}
} // namespace fondline
