#pragma once

#include "settings/GlobalSettings.h"

#include <juce_core/juce_core.h>

namespace tavric
{
    // What the editor shows and how, kept by the processor so that a closed
    // and reopened editor finds it again: scale, brightness, contrast, the
    // mouse and acceleration choices, the locked parameters and the current
    // preset. Message thread only (the host's state calls run there too).
    class TavricViewSettings
    {
    public:
        explicit TavricViewSettings (GlobalSettings& settingsToSaveIn) : settings (settingsToSaveIn) {}

        // Stores scale, brightness and contrast in the product settings file.
        bool saveViewSettings();

        juce::String presetPath;
        double windowScale = 1.0;
        float displayBrightness = 0.0f;
        float displayContrast = 0.0f;
        juce::StringArray lockedParameters;
        juce::String lockedParameterList;
        int guiRefreshInterval = 55;
        bool swapMouseButtons = false;
        bool accelerateGui = false;

    private:
        GlobalSettings& settings;

        JUCE_DECLARE_NON_COPYABLE (TavricViewSettings)
    };
}
