// No JUCE here: Xlib's macros clash with JUCE's names.
#include "HostWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kelvane::testing
{
namespace
{
    Display* sharedDisplay()
    {
        // One connection for the process, opened on first use and never closed, shared by the
        // query functions below. It is null when no display can be opened.
        static Display* const display = XOpenDisplay (nullptr);
        return display;
    }
}

HostWindow::HostWindow (int x, int y, int width, int height)
{
    // Each window opens a connection of its own, separate from the shared one, so the destructor
    // can close it together with the window.
    auto* d = XOpenDisplay (nullptr);
    display = d;

    if (d == nullptr)
        return;

    const auto screen = DefaultScreen (d);
    window = XCreateSimpleWindow (d, RootWindow (d, screen), x, y, (unsigned) width, (unsigned) height, 0,
                                  BlackPixel (d, screen), WhitePixel (d, screen));
    XMapWindow (d, window);
    // XSync waits until the server has handled the map, so the window exists before the
    // constructor returns.
    XSync (d, False);
}

HostWindow::~HostWindow()
{
    if (auto* d = static_cast<Display*> (display))
    {
        if (window != 0)
            XDestroyWindow (d, window);

        XCloseDisplay (d);
    }
}

void HostWindow::moveTo (int x, int y)
{
    if (auto* d = static_cast<Display*> (display))
    {
        XMoveWindow (d, window, x, y);
        XSync (d, False);
    }
}

ScreenRect screenRectOf (XWindowId window)
{
    auto* d = sharedDisplay();
    ScreenRect r;

    if (d == nullptr || window == 0)
        return r;

    Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;

    // XGetGeometry gives the position relative to the parent. XTranslateCoordinates then turns the
    // window's origin into root, that is screen, coordinates.
    if (XGetGeometry (d, window, &root, &x, &y, &width, &height, &border, &depth) == 0)
        return r;

    if (! XTranslateCoordinates (d, window, root, 0, 0, &x, &y, &child))
        return r;

    return { x, y, (int) width, (int) height };
}

XWindowId transientForOf (XWindowId window)
{
    auto* d = sharedDisplay();
    Window owner = 0;

    if (d == nullptr || window == 0 || XGetTransientForHint (d, window, &owner) == 0)
        return 0;

    return owner;
}

XWindowId topLevelOf (XWindowId window)
{
    auto* d = sharedDisplay();

    if (d == nullptr)
        return 0;

    // Each step climbs one parent and frees the child list XQueryTree allocates. The walk stops at
    // the window whose parent is the root, and a failed query yields 0.
    for (;;)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;

        if (XQueryTree (d, window, &root, &parent, &children, &count) == 0)
            return 0;

        if (children != nullptr)
            XFree (children);

        if (parent == root || parent == 0)
            return window;

        window = parent;
    }
}
}
