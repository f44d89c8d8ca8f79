#include "TestDisplay.h"

// No JUCE here: Xlib's macros clash with JUCE's names.
#include <X11/Xlib.h>

#include <cstdlib>

namespace kelvane::testing
{
// JUCE asks the X server only for window-manager atoms that already exist and
// then uses them unchecked; a virtual display without a window manager has
// none of them, and the first window makes X abort the program. The
// connection stays open: the server forgets its atoms when its last client
// leaves.
void prepareVirtualDisplay()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    static Display* const display = XOpenDisplay (nullptr);

    if (display != nullptr)
    {
        const char* const names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                      "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                      "_NET_WM_STATE_HIDDEN" };

        for (auto* name : names)
            XInternAtom (display, name, False);

        XSync (display, False);
    }
}
}
