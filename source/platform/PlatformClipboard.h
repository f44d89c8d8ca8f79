#pragma once

#include <juce_core/juce_core.h>

namespace tavric::platform
{
    // The system clipboard's text, kept here so that code below the GUI
    // layers needs no GUI module for it.
    void copyTextToClipboard (const juce::String& text);
    juce::String textFromClipboard();
}
