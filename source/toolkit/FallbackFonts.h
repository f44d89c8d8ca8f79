#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tavric
{
    // Text an embedded face cannot draw (Japanese, Chinese, Korean... in a
    // user's preset names or a notice) is drawn with an installed face that
    // can, instead of the embedded face's empty boxes.

    // True when the system has a typeface family of this name (read once:
    // fonts installed later are not seen), or the name is one of JUCE's
    // placeholders for the default faces.
    bool isInstalledTypefaceFamily (const juce::String& name);

    // The font on another typeface, with the same height, horizontal scale,
    // extra kerning and underline.
    juce::Font withTypeface (const juce::Font& font, juce::Typeface::Ptr typeface);

    // True when the typeface has a glyph of its own for every character of
    // the text (white space and control characters aside).
    bool typefaceCovers (juce::Typeface& typeface, const juce::String& text);

    // East Asian text: the script of the first code point that belongs to one
    // (1 kana, 2 Hangul, 3 Han, 0 none).
    int detectCjkScript (const juce::String& text);

    // The installed family this platform uses for the script (JUCE finds it
    // by name); empty when it has none of them (or for script 0).
    juce::String findCjkFamily (int script);

    // An installed face that draws every character of the text: the
    // script's family for East Asian text, else (Linux) a face the font
    // configuration finds, read from its file. Null when none is known.
    juce::Typeface::Ptr findTypefaceForText (const juce::String& text);

    // The font itself when its typeface draws the whole text; otherwise the
    // same height, horizontal scale, kerning and underline on a face that
    // does, in that face's own style (unchanged when there is none).
    // Measuring the result measures the face that draws.
    juce::Font fontForText (const juce::Font& font, const juce::String& text);
}
