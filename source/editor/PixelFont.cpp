#include "PixelFont.h"

#include "KelvaneResources.h"
#include "toolkit/TavricFonts.h"

namespace kelvane
{
juce::Typeface::Ptr pixelTypeface()
{
    static const juce::Typeface::Ptr typeface = []
    {
        auto face = juce::Typeface::createSystemTypefaceFor (KelvaneResources::Px_IBM_EGA8_ttf,
                                                             (size_t) KelvaneResources::Px_IBM_EGA8_ttfSize);
        tavric::TypefaceRegistry::add (face->getName(), face);
        return face;
    }();

    return typeface;
}

juce::Font pixelFont (float height)
{
    return juce::Font (pixelTypeface()).withHeight (height);
}
}
