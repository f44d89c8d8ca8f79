// The header's artwork: SVG text of ours, embedded, turned into pictures once.

#include "HeaderImages.h"

#include "KelvaneResources.h"

#include <map>
#include <mutex>

namespace kelvane
{
namespace headerArtwork
{
    struct Art
    {
        const char* data;
        int size;
        int width, height;
    };

    // Maps each picture pair to its embedded SVG bytes and its pixel size at scale 2. The mark,
    // arrow and utility pairs each share one size group.
    static Art artFor (HeaderImage pair)
    {
        using namespace KelvaneResources;

        switch (pair)
        {
            case HeaderImage::prevPreset:    return { prevpreset_svg, prevpreset_svgSize, 42, 24 };
            case HeaderImage::nextPreset:    return { nextpreset_svg, nextpreset_svgSize, 42, 24 };
            case HeaderImage::savePreset:    return { savepreset_svg, savepreset_svgSize, 62, 50 };
            case HeaderImage::deletePreset:  return { deletepreset_svg, deletepreset_svgSize, 62, 50 };
            case HeaderImage::randomiser:    return { randomiser_svg, randomiser_svgSize, 62, 50 };
            case HeaderImage::notifications: return { notifications_svg, notifications_svgSize, 40, 40 };
            case HeaderImage::options:       return { options_svg, options_svgSize, 40, 40 };
            case HeaderImage::bypass:        return { bypass_svg, bypass_svgSize, 40, 40 };
        }

        // Reached only by a value that no case lists, such as an integer cast into the enum. It
        // gives a null, zero-length entry with 1 x 1 bounds.
        return { nullptr, 0, 1, 1 };
    }

    // Quiet grey at rest, bright when on; the power switch lights up green
    // while the effect runs (DSPBypass on means active).
    const juce::Colour normalColour { 0xffa8a8a8 };
    const juce::Colour onColour { 0xfff4f4f4 };
    const juce::Colour bypassOnColour { 0xff62d25c };

    static std::unique_ptr<juce::Drawable> parse (const char* data, int size)
    {
        // JUCE's createFromImageData returns null when the bytes cannot be read as a picture, and
        // callers check for that.
        return juce::Drawable::createFromImageData (data, (size_t) size);
    }

    static juce::Image render (const Art& art, juce::Colour colour, int scale)
    {
        // Scales the scale-2 size by scale / 2 with integer division, so 42 x 24 at scale 3
        // becomes 63 x 36. The last argument clears the image to transparent, so a failed parse
        // leaves a blank picture of the right size.
        juce::Image image (juce::Image::ARGB, art.width * scale / 2, art.height * scale / 2, true);

        if (auto drawable = parse (art.data, art.size))
        {
            // The art is drawn in black. Each black in it takes this state's colour, and any other
            // colour stays as drawn.
            drawable->replaceColour (juce::Colours::black, colour);
            juce::Graphics g (image);
            // stretchToFit fills the whole image, whatever the SVG's own aspect ratio.
            drawable->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
        }

        return image;
    }

    static HeaderImages makeAll (int scale)
    {
        HeaderImages images;

        // Relies on the enum values running from 0 to headerImagePairs - 1 in declaration order.
        // Slot 2i holds the normal picture and 2i + 1 the on picture, which is the layout
        // headerImage() reads.
        for (int i = 0; i < headerImagePairs; ++i)
        {
            const auto pair = (HeaderImage) i;
            const auto art = artFor (pair);
            images[(size_t) (2 * i)] = render (art, normalColour, scale);
            // Only the bypass pair's on picture uses the green colour. Every other on picture uses
            // the bright grey.
            images[(size_t) (2 * i + 1)] = render (art, pair == HeaderImage::bypass ? bypassOnColour : onColour, scale);
        }

        return images;
    }
}

juce::Rectangle<int> headerImageBounds (HeaderImage pair)
{
    const auto art = headerArtwork::artFor (pair);
    // The rectangle sits at 0,0 and has the art's scale-2 size.
    return { art.width, art.height };
}

const HeaderImages& loadHeaderImages (int scale)
{
    // A handful of scales at most; the map keeps every set where it is.
    static std::mutex lock;
    static std::map<int, HeaderImages> made;

    // Scales outside 2 to 8 are clamped, so 1 is built as 2 and 12 as 8. Both share the set made
    // for that scale.
    scale = juce::jlimit (2, 8, scale);

    // The lock is held across makeAll, so two callers asking for a new scale at once build it only
    // once.
    const std::lock_guard<std::mutex> guard (lock);
    auto found = made.find (scale);

    if (found == made.end())
        found = made.emplace (scale, headerArtwork::makeAll (scale)).first;

    return found->second;
}

std::unique_ptr<juce::Drawable> makeHeaderLogo()
{
    // Each call parses the SVG again and returns a drawable the caller owns. It is null if the
    // data does not parse.
    return headerArtwork::parse (KelvaneResources::headerlogo_svg, KelvaneResources::headerlogo_svgSize);
}

std::unique_ptr<juce::Drawable> makeLinkIcon (LinkIcon icon, juce::Colour colour)
{
    using namespace KelvaneResources;

    std::unique_ptr<juce::Drawable> drawable;

    switch (icon)
    {
        case LinkIcon::discord:   drawable = headerArtwork::parse (linkdiscord_svg, linkdiscord_svgSize); break;
        case LinkIcon::instagram: drawable = headerArtwork::parse (linkinstagram_svg, linkinstagram_svgSize); break;
        case LinkIcon::bluesky:   drawable = headerArtwork::parse (linkbluesky_svg, linkbluesky_svgSize); break;
        case LinkIcon::facebook:  drawable = headerArtwork::parse (linkfacebook_svg, linkfacebook_svgSize); break;
        case LinkIcon::youtube:   drawable = headerArtwork::parse (linkyoutube_svg, linkyoutube_svgSize); break;
    }

    // A null result, from an unlisted icon or a failed parse, is returned as it is and never
    // recoloured.
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::black, colour);

    return drawable;
}
}
