#pragma once

#include <utility>

namespace fondline
{
/** Reads, on the test display (VirtualDisplay), the width and height of the
    first icon in a window's _NET_WM_ICON property, the icon window managers
    and task bars show; {0, 0} while the window has none. nativeHandle is the
    window's ComponentPeer::getNativeHandle(). Kept apart from the tests:
    Xlib's macros (KeyPress, None, Success) clash with JUCE's names. */
std::pair<unsigned long, unsigned long> windowIconSize (void* nativeHandle);
} // namespace fondline
