// Every test of this executable runs on a private X server (Xvfb), started
// before the first test and stopped after the last, so windows open on no
// one's screen and runs in parallel never meet.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
class PrivateDisplay : public ::testing::Environment
{
public:
    void SetUp() override
    {
        int channel[2];
        ASSERT_EQ (pipe (channel), 0);

        server = fork();
        ASSERT_GE (server, 0);
        if (server == 0)
        {
            // The server picks a free display number and writes it to the pipe.
            close (channel[0]);
            const auto fd = std::to_string (channel[1]);
            execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                    "-noreset", static_cast<char*> (nullptr));
            _exit (127);
        }
        close (channel[1]);

        std::string number;
        char c = 0;
        while (read (channel[0], &c, 1) == 1 && c != '\n')
            number += c;
        close (channel[0]);
        ASSERT_FALSE (number.empty()) << "Xvfb did not start (package xvfb)";

        const auto name = ":" + number;
        setenv ("DISPLAY", name.c_str(), 1);

        // JUCE looks these atoms up without creating them: on a bare server
        // with no window manager they would not exist, and its windows would
        // ignore the close request. Intern them first, as a window manager
        // would; the server keeps them (-noreset) when this client goes.
        Display* display = XOpenDisplay (name.c_str());
        ASSERT_NE (display, nullptr);
        for (const char* atom :
             { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
               "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom (display, atom, False);
        XCloseDisplay (display);
    }

    void TearDown() override
    {
        if (server > 0)
        {
            kill (server, SIGTERM);
            waitpid (server, nullptr, 0);
        }
    }

private:
    pid_t server = -1;
};

[[maybe_unused]] auto* const privateDisplay = ::testing::AddGlobalTestEnvironment (new PrivateDisplay);
} // namespace
