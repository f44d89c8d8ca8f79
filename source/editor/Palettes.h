#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kelvane
{
    // The editor's two-tone colour schemes. The background fills the window,
    // the secondary is the dark tone of buttons, tracks and inactive states,
    // the foreground the bright tone of text, bars, knobs and outlines.
    struct PaletteColours
    {
        juce::Colour background, secondary, foreground;

        bool operator== (const PaletteColours& other) const
        {
            return background == other.background && secondary == other.secondary && foreground == other.foreground;
        }
        bool operator!= (const PaletteColours& other) const { return ! operator== (other); }
    };

    inline constexpr int paletteCount = 7;

    // The table's colours; an index outside the table gives the plain "B/W"
    // colours in both variants.
    PaletteColours plainPaletteColours (int index);
    PaletteColours crtPaletteColours (int index);

    // The plain or CRT variant with every colour passed through the
    // brightness and contrast transform.
    PaletteColours paletteColours (int index, bool crtOn, float brightness, float contrast);

    // "B/W", "GREEN", ...; "B/W" outside the table.
    juce::String paletteName (int index);

    // Brightness and contrast as the settings menu sets them (0 is neutral,
    // the menu offers -0.3 to 0.3), in single precision on each of red, green
    // and blue; alpha is kept. A value that is not a number counts as 0.
    juce::Colour applyBrightnessContrast (juce::Colour colour, float brightness, float contrast);

    // The palette whose foreground band bar i takes while the easter egg is on.
    int easterEggPaletteOfBar (int bar);
}
