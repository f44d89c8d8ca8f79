/*
 * Hands text to and from JUCE's system clipboard, so callers need only juce_core.
 */
#include "PlatformClipboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavric::platform
{
void copyTextToClipboard (const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard (text);
}

juce::String textFromClipboard()
{
    return juce::SystemClipboard::getTextFromClipboard();
}
}
