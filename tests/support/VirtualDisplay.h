#pragma once

namespace fondline
{
/** Gives a GUI test executable an X display. Compiled into the executable
    (fondline_test_needs_display in tests/CMakeLists.txt), it acts before main:
    when DISPLAY is unset or does not answer, it starts a private Xvfb for this
    process (Xvfb picks a free display number itself, so parallel tests never
    clash) and stops it at exit. On whichever display it uses, it interns the
    window-manager atoms that JUCE looks up only if they exist: under a bare X
    server with no window manager they would not, a window's close request
    would be ignored, and a property read on atom 0 ends the process. */
namespace VirtualDisplay
{
/** The display the tests use, e.g. ":5". */
const char* name();
} // namespace VirtualDisplay
} // namespace fondline
