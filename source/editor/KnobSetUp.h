#pragma once

#include "toolkit/KnobStyle.h"
#include "toolkit/TavricKnob.h"

namespace kelvane
{
    // The product's knob: a flat disc in the foreground F with a cap in the
    // secondary S almost as large, a short pointer near the rim, no ticks,
    // end dots or arc, and the value written over it in F. Every member not
    // named here keeps the toolkit's default.
    tavric::KnobStyle makeKnobStyle (juce::Colour foreground, juce::Colour secondary);

    // What the window does to every knob it makes: the caption in the pixel
    // font at 14, the value edited over the knob face, the listeners (each
    // added once, however often this runs), a 70-pixel edit bubble, pictures
    // at scale 2 with the padlock placed, and the maker-wide mouse-button swap.
    void setUpKnob (tavric::TavricKnob& knob, juce::Slider::Listener* sliderListener,
                    juce::ActionListener* actionListener, bool swapMouseButtons);

    // The same for a window that listens to its knobs both ways.
    template <typename Window>
    void setUpKnob (tavric::TavricKnob& knob, Window& window, bool swapMouseButtons)
    {
        setUpKnob (knob, static_cast<juce::Slider::Listener*> (&window), static_cast<juce::ActionListener*> (&window),
                   swapMouseButtons);
    }
}
