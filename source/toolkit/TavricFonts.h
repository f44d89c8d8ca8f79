#pragma once

#include "FallbackFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavric
{
    // The embedded Open Sans faces, made once per process on first use and
    // kept until the module unloads.
    juce::Typeface::Ptr getOpenSansRegular();
    juce::Typeface::Ptr getOpenSansBold();

    // A font on one of the embedded faces. Bold is the bold face itself, never
    // the regular one made heavier.
    juce::Font makeOpenSansFont (float height, bool bold = false);

    // The typefaces the program embeds, by name. JUCE on Linux cannot find a
    // typeface loaded from memory by its family name (such a font draws
    // nothing), so the toolkit's look-and-feel looks here first. Open Sans
    // Regular and Bold are registered from the start under "Open Sans".
    class TypefaceRegistry
    {
    public:
        // Registers the typeface under the name and the typeface's own style;
        // the same name and style again replaces the earlier typeface.
        static void add (const juce::String& name, juce::Typeface::Ptr typeface);

        // The typeface registered under the name with this style, else the
        // first one registered under the name; null when the name is unknown.
        static juce::Typeface::Ptr find (const juce::String& name, const juce::String& style);
    };

    // The font on the typeface the look-and-feel gives for it, with the same
    // height, horizontal scale, extra kerning and underline. JUCE itself asks
    // only the default look-and-feel, which is never the toolkit's.
    juce::Font resolveFont (juce::LookAndFeel& lookAndFeel, const juce::Font& font);
    juce::Font resolveFont (const juce::Component& component, const juce::Font& font);

    // A font for the script (detectCjkScript, findCjkFamily in
    // FallbackFonts.h) with the label font's height, style, horizontal scale
    // and kerning; the default sans-serif face when no family is found.
    juce::Font makeCjkFont (int script, const juce::Font& labelFont);
}
