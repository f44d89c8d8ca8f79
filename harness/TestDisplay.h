#pragma once

#include <string>

namespace kelvane::testing
{
    // Which X display a test process may use. Most test programs are
    // headless: whatever DISPLAY says (a desktop's :0, or nothing, which JUCE
    // reads as :0.0), they get a display name that names no server, so no
    // window ever reaches a screen and no test depends on a server it did not
    // start. A program that needs windows (its CMake target says DISPLAY)
    // starts a virtual X server of its own, stopped when the process ends.

    // Set before main by the programs that need a display (NeedsDisplay.cpp).
    bool& programNeedsDisplay();

    // Called by the test main before any test or JUCE runs; not when the
    // program only lists its tests.
    void settleDisplay();

    // The display this process started; empty in a headless one.
    const std::string& privateDisplayName();

    // What a headless test process's DISPLAY is.
    inline constexpr const char* headlessDisplayName = ":none";

    // Readies a virtual X display (when DISPLAY is set) for JUCE's windows;
    // called before JUCE starts (VirtualDisplay.cpp).
    void prepareVirtualDisplay();
}
