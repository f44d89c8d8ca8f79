#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tavric
{
    // The entries' icons: our own vector drawings, each on its own view box,
    // filled in the entries' text colour.
    enum class NotificationIcon
    {
        download,  // an arrow into a tray, 512 x 512
        face,      // a disc with two round eyes, 496 x 512
        newspaper  // 576 x 512
    };

    // The icon an id asks for: the download marker first, then the face
    // marker, both ignoring case; the newspaper otherwise.
    NotificationIcon iconForId (const juce::String& id);

    std::unique_ptr<juce::Drawable> createNotificationIcon (NotificationIcon icon, juce::Colour colour);
}
