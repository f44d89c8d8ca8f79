/*
 * Builds the notification font by resolving its face through the component's look-and-feel, then
 * lets fontForText pick a face able to draw the text.
 */
#include "NotificationFont.h"

#include "toolkit/FallbackFonts.h"

namespace tavric
{
juce::Font notificationFont (const juce::Component& component, float height, bool bold, const juce::String& text)
{
    const juce::Font font (height, bold ? juce::Font::bold : juce::Font::plain);

    if (auto typeface = component.getLookAndFeel().getTypefaceForFont (font))
        return fontForText (withTypeface (font, typeface), text);

    return fontForText (font, text);
}
}
