#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tavric
{
    // The closed padlock that locked controls show, 64 x 64 ARGB, drawn once
    // per process from the embedded picture.
    juce::Image getPadlockImage();

    // The padlock of the lock items in context menus, closed (shown by
    // "Unlock") or open (shown by "Lock"), in the given colour.
    std::unique_ptr<juce::Drawable> createMenuLockIcon (bool closed, juce::Colour colour);

    // The corner grip of resizable windows, a black L-shaped bar on a 512 x 512 canvas.
    std::unique_ptr<juce::Drawable> createCornerGrip();
}
