/*
 * Rereads the product settings, which drops unsaved product changes, then records scale (clamped
 * to 0.5–2.0), brightness and contrast and saves them.
 */
#include "TavricViewSettings.h"

namespace tavric
{
bool TavricViewSettings::saveViewSettings()
{
    settings.reloadProductSettings();
    settings.setProductDouble ("WindowSize", juce::jlimit (0.5, 2.0, windowScale));
    settings.setProductDouble ("Brightness", (double) displayBrightness);
    settings.setProductDouble ("Contrast", (double) displayContrast);
    return settings.saveProductSettings();
}
}
