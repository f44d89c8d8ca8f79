#pragma once

// The texts of the settings menu, in one place: the menu builder writes
// them and the side panel (through the window's behaviour function)
// compares them, so both must take them from here.

namespace tavric::SettingsMenuText
{
    // The side panel's own title at the top level.
    inline constexpr const char* panelTitle = "Settings";

    // Top-level switches.
    inline constexpr const char* notifications = "Notifications";
    inline constexpr const char* swapMouseButtons = "Swap Mouse Buttons";
    inline constexpr const char* guiAcceleration = "GUI Acceleration";
    inline constexpr const char* crtDisplay = "CRT Display";

    // Submenus whose entries are choices.
    inline constexpr const char* oversampling = "Oversampling";
    inline constexpr const char* graphicsControls = "Graphics Controls";
    inline constexpr const char* brightness = "Brightness";
    inline constexpr const char* contrast = "Contrast";
    inline constexpr const char* windowSize = "Window Size";

    // Inside Graphics Controls: acts and keeps the panel open.
    inline constexpr const char* reset = "Reset";
}
