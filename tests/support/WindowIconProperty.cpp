/*
 * Opens its own Xlib connection to the test display and fetches the first two 32-bit CARDINAL
 * items of the window's _NET_WM_ICON property as {width, height}. The unique_ptr closes the
 * connection on every return path.
 */
#include "WindowIconProperty.h"

#include "VirtualDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

namespace fondline
{
std::pair<unsigned long, unsigned long> windowIconSize (void* nativeHandle)
{
    std::unique_ptr<Display, decltype (&XCloseDisplay)> display (XOpenDisplay (VirtualDisplay::name()), XCloseDisplay);
    if (display == nullptr)
        return { 0, 0 };

    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::pair<unsigned long, unsigned long> size { 0, 0 };
    if (XGetWindowProperty (display.get(), reinterpret_cast<Window> (nativeHandle),
                            XInternAtom (display.get(), "_NET_WM_ICON", False), 0, 2, False, XA_CARDINAL, &type,
                            &format, &items, &remaining, &data)
            == Success
        && data != nullptr)
    {
        if (items == 2)
        {
            // Xlib returns format-32 items as an array of unsigned long, whatever the width of
            // long on the platform.
            const auto* values = reinterpret_cast<const unsigned long*> (data);
            size = { values[0], values[1] };
        }
        XFree (data);
    }
    return size;
}
} // namespace fondline
