#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tavric
{
    // The one place the notification components choose their font (Open Sans,
    // bold for titles), so that it can follow the toolkit's typefaces.
    juce::Font notificationFont (float height, bool bold);
}
