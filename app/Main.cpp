// Fondline's entry point. The command line is read before anything of the
// application exists: "--help" and "--version" answer without a window, an
// unknown option is refused, and without a display the program says so
// instead of starting.

#include "FondlineStandAloneApplication.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

using namespace fondline;

namespace
{
// Printed by --help or -h, on standard output, with exit status 0.
const char* const usage = "usage: Fondline [--keyboard]\n"
                          "\n"
                          "Plays a bass line under the keys of a MIDI keyboard.\n"
                          "\n"
                          "options:\n"
                          "  --keyboard   show an on-screen keyboard below the editor\n"
                          "  --help       show this text and quit\n"
                          "  --version    show the version and quit\n"
                          "\n"
                          "Settings: ~/.Fondline/Fondline.settings\n";

// XOpenDisplay with nullptr opens the display named by DISPLAY; it is closed again at once, since
// only the test is needed here.
bool displayCanBeOpened()
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    XCloseDisplay (display);
    return true;
}
} // namespace

// Defines the factory juce_CreateApplication but no main, so the main below can check arguments
// first.
JUCE_CREATE_APPLICATION_DEFINE (FondlineStandAloneApplication)

int main (int argc, char* argv[])
{
    // Every argument is checked. --help or --version answers at once, so "--help --bogus" exits 0.
    // Any other argument but --keyboard stops the program with status 2, so "--keyboard --bogus"
    // never starts it.
    for (int i = 1; i < argc; ++i)
    {
        const char* const argument = argv[i];
        if (std::strcmp (argument, "--help") == 0 || std::strcmp (argument, "-h") == 0)
        {
            std::cout << usage;
            return 0;
        }
        if (std::strcmp (argument, "--version") == 0)
        {
            std::cout << "Fondline " << FONDLINE_VERSION << std::endl;
            return 0;
        }
        if (std::strcmp (argument, "--keyboard") != 0)
        {
            std::cerr << "Fondline: unknown option " << argument << " (see Fondline --help)" << std::endl;
            return 2;
        }
    }

    if (! displayCanBeOpened())
    {
        // When DISPLAY is unset, the message shows empty quotes.
        const char* const name = std::getenv ("DISPLAY");
        std::cerr << "Fondline: cannot open the display \"" << (name != nullptr ? name : "")
                  << "\": Fondline needs a graphical session (see Fondline --help)" << std::endl;
        // Status 1 for a missing display keeps it apart from 2, a bad option.
        return 1;
    }

    // JUCEApplicationBase::main creates the application through this factory and receives argv
    // unchanged, --keyboard included.
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
