/*
 * Draws the small notification count badge: setAmount fixes the badge at 11 x 16, stores the count
 * and repaints, and paint then draws a rounded fill with the number centred on it, or nothing at
 * all when the count is zero or negative.
 */
#include "TavricTopNotificationAmount.h"

#include "NotificationFont.h"

namespace tavric
{
TavricTopNotificationAmount::TavricTopNotificationAmount()
{
    setInterceptsMouseClicks (false, false);
}

TavricTopNotificationAmount::~TavricTopNotificationAmount() = default;

void TavricTopNotificationAmount::setAmount (int n)
{
    setSize (11, 16);
    count = n;
    repaint();
}

void TavricTopNotificationAmount::paint (juce::Graphics& g)
{
    if (count <= 0)
        return;

    const int w = getWidth();
    const int h = getHeight();

    g.setColour (fillColour);
    // The fill is inset one pixel and the text two; jmax keeps both extents from going negative if
    // the badge is ever smaller than that.
    g.fillRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (w - 2, 0), (float) juce::jmax (h - 2, 0), (float) cornerRadius);

    g.setColour (textColour);
    g.setFont (notificationFont (*this, 12.0f, false));
    g.drawFittedText (juce::String (count), 2, 2, juce::jmax (w - 4, 0), juce::jmax (h - 4, 0), juce::Justification::centred, 1);
}
}
