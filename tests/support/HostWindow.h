#pragma once

// A window of another program on the test's virtual display, as a host
// gives a plug-in its editor's parent, and what the X server says about
// windows (where they are, what they are transient for).

namespace kelvane::testing
{
    using XWindowId = unsigned long;

    // A plain top-level X window of its own connection, mapped at (x, y).
    class HostWindow
    {
    public:
        HostWindow (int x, int y, int width, int height);
        ~HostWindow();

        HostWindow (const HostWindow&) = delete;
        HostWindow& operator= (const HostWindow&) = delete;

        XWindowId getId() const noexcept { return window; }
        void* getNativeHandle() const noexcept { return reinterpret_cast<void*> (window); }

        // Moves the window as a user or the host does; waits for the server.
        void moveTo (int x, int y);

    private:
        void* display = nullptr;
        XWindowId window = 0;
    };

    struct ScreenRect
    {
        int x = 0, y = 0, width = 0, height = 0;
    };

    // Where the server has the window on the screen; empty when it does not know it.
    ScreenRect screenRectOf (XWindowId window);

    // The window's WM_TRANSIENT_FOR, or 0.
    XWindowId transientForOf (XWindowId window);

    // The window's ancestor just below the root (itself when it is top-level).
    XWindowId topLevelOf (XWindowId window);
}
