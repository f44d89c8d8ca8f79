#pragma once

// A top-level window of the host's, whose messages the test pumps as a host's
// main loop does. Windows only.

#include <windows.h>

#include <utility>

namespace kelvane::testing
{
    class HostWindow
    {
    public:
        explicit HostWindow (int height = 800)
        {
            WNDCLASSEXW windowClass {};
            windowClass.cbSize = sizeof (windowClass);
            windowClass.lpfnWndProc = DefWindowProcW;
            windowClass.hInstance = GetModuleHandleW (nullptr);
            windowClass.lpszClassName = className;
            RegisterClassExW (&windowClass); // fails harmlessly once registered

            handle = CreateWindowExW (0, className, L"Kelvane test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                      0, 0, 1200, height, nullptr, nullptr, windowClass.hInstance, nullptr);
        }

        ~HostWindow()
        {
            if (handle != nullptr)
                DestroyWindow (handle);

            pump();
        }

        HostWindow (const HostWindow&) = delete;
        HostWindow& operator= (const HostWindow&) = delete;

        // Dispatches what has arrived, in a few rounds, without waiting on anything.
        static void pump (int rounds = 1, DWORD pauseMilliseconds = 2)
        {
            for (int round = 0; round < rounds; ++round)
            {
                MSG message;

                while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
                {
                    TranslateMessage (&message);
                    DispatchMessageW (&message);
                }

                Sleep (pauseMilliseconds);
            }
        }

        void fitClientArea (int width, int height) const
        {
            RECT area { 0, 0, width, height };
            AdjustWindowRectEx (&area, WS_OVERLAPPEDWINDOW, FALSE, 0);
            SetWindowPos (handle, nullptr, 0, 0, area.right - area.left, area.bottom - area.top,
                          SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }

        // Windows below the host's, all depths.
        int windowsInside() const
        {
            int count = 0;
            EnumChildWindows (handle, [] (HWND, LPARAM counter) -> BOOL { ++*reinterpret_cast<int*> (counter); return TRUE; },
                              reinterpret_cast<LPARAM> (&count));
            return count;
        }

        // The size of the one window embedded in the host's; -1 x -1 when there is not exactly one.
        std::pair<int, int> embeddedSize() const
        {
            const auto child = GetWindow (handle, GW_CHILD);
            RECT area {};

            if (child == nullptr || GetWindow (child, GW_HWNDNEXT) != nullptr || ! GetClientRect (child, &area))
                return { -1, -1 };

            return { (int) (area.right - area.left), (int) (area.bottom - area.top) };
        }

        HWND handle = nullptr;

    private:
        static constexpr const wchar_t* className = L"KelvaneTestHostWindow";
    };
}
