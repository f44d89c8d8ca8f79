#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavric
{
    // The notification components' font: the default sans-serif face (Open
    // Sans under the maker's look-and-feel), bold for titles, resolved
    // through the component's own look-and-feel. JUCE would resolve a font
    // through the default look-and-feel only, which has no embedded faces.
    // Text the face cannot draw (a notice in Japanese...) takes an installed
    // face that can (FallbackFonts.h).
    juce::Font notificationFont (const juce::Component& component, float height, bool bold,
                                 const juce::String& text = {});
}
