#pragma once

#include "toolkit/notifications/NotificationWindow.h"

namespace tavric
{
// What the tests read inside the notification window.
struct NotificationWindowProbe
{
    static const juce::Viewport& viewport (const NotificationWindow& w) noexcept { return w.viewport; }
    static juce::Point<int> boxPosition (const NotificationWindow& w) noexcept  { return w.boxPosition; }
    static int boxHeight (const NotificationWindow& w) noexcept                 { return w.boxHeight; }
    static int drawnBoxWidth (const NotificationWindow& w) noexcept             { return w.boxWidth + w.widthAdjust - 1; }

    // Ends the fades at once, as if their 35 ms had passed.
    static void finishFades (NotificationWindow& w) { w.animator.cancelAllAnimations (true); }
};
}
