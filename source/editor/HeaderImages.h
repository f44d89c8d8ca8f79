#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace kelvane
{
    // The header buttons' pictures, in pairs (normal, on), drawn from our own
    // vector art at twice the size each button shows.
    enum class HeaderImage
    {
        prevPreset,
        nextPreset,
        savePreset,
        deletePreset,
        randomiser,
        notifications,
        options,
        bypass
    };

    inline constexpr int headerImagePairs = 8;

    using HeaderImages = std::array<juce::Image, 2 * headerImagePairs>;

    // Each image's size in pixels at scale 2; the button is half of it.
    juce::Rectangle<int> headerImageBounds (HeaderImage pair);

    // All 16, drawn for a button image scale (2: the sizes above; 3: half as
    // large again, for a screen that shows the window larger), made once per
    // scale and process and shared (juce::Image is a reference).
    const HeaderImages& loadHeaderImages (int scale = 2);

    inline const juce::Image& headerImage (const HeaderImages& images, HeaderImage pair, bool on)
    {
        return images[(size_t) (2 * (int) pair + (on ? 1 : 0))];
    }

    // The header's mark (view box 1500 x 1500), drawn in opaque black for the caller to recolour.
    std::unique_ptr<juce::Drawable> makeHeaderLogo();

    // The logo menu's link icons, in the menu's order after the web address.
    enum class LinkIcon
    {
        discord,
        instagram,
        bluesky,
        facebook,
        youtube
    };

    std::unique_ptr<juce::Drawable> makeLinkIcon (LinkIcon icon, juce::Colour colour);
}
