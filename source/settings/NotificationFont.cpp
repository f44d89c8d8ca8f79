#include "NotificationFont.h"

namespace tavric
{
juce::Font notificationFont (float height, bool bold)
{
    // The default sans-serif face, which the look-and-feel resolves.
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}
}
