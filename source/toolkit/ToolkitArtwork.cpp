/*
 * Turns the embedded SVG resources into the toolkit's pictures: the padlock is rasterised once and
 * kept, while the menu lock icons and the corner grip are parsed afresh on every call. A resource
 * that fails to parse gives a null drawable, or for the padlock a blank image.
 */
#include "ToolkitArtwork.h"

#include "KelvaneResources.h"

namespace tavric
{
namespace
{
    std::unique_ptr<juce::Drawable> drawableFrom (const char* data, int size)
    {
        return juce::Drawable::createFromImageData (data, (size_t) size);
    }
}

juce::Image getPadlockImage()
{
    // The lambda runs only on the first call; every later call returns the image it made.
    static const juce::Image padlock = []
    {
        // Cleared to transparent, so a picture that fails to parse leaves a blank 64 x 64 image
        // rather than garbage.
        juce::Image image (juce::Image::ARGB, 64, 64, true);

        if (auto drawable = drawableFrom (KelvaneResources::padlock_svg, KelvaneResources::padlock_svgSize))
        {
            juce::Graphics g (image);
            drawable->drawWithin (g, { 0.0f, 0.0f, 64.0f, 64.0f }, juce::RectanglePlacement::centred, 1.0f);
        }

        return image;
    }();

    return padlock;
}

std::unique_ptr<juce::Drawable> createMenuLockIcon (bool closed, juce::Colour colour)
{
    auto drawable = closed ? drawableFrom (KelvaneResources::menulockclosed_svg, KelvaneResources::menulockclosed_svgSize)
                           : drawableFrom (KelvaneResources::menulockopen_svg, KelvaneResources::menulockopen_svgSize);

    // Only the picture's black parts take the colour.
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::black, colour);

    return drawable;
}

std::unique_ptr<juce::Drawable> createCornerGrip()
{
    return drawableFrom (KelvaneResources::cornergrip_svg, KelvaneResources::cornergrip_svgSize);
}
}
