#pragma once

namespace tavric::platform
{
    // Plug-in windows on X11: JUCE only looks up the window manager's atoms
    // and then uses them unchecked. On a display without a window manager they
    // do not exist, and the X error that follows ends a host that keeps Xlib's
    // default error handler. Held while JUCE starts, this creates them, and
    // keeps its own connection open so the server does not forget them (it
    // does when its last client leaves). Does nothing elsewhere or without a display.
    class WindowManagerAtoms
    {
    public:
        WindowManagerAtoms();
        ~WindowManagerAtoms();

        WindowManagerAtoms (const WindowManagerAtoms&) = delete;
        WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

    private:
        void* library = nullptr;
        void* display = nullptr;
    };
}
