#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tavric
{
    // Pictures from outside (bank photos) are PNG or JPEG files. Their size is
    // read from the header before anything is decoded, so that a small file
    // declaring a huge picture never makes the host allocate gigabytes; and
    // they are decoded with libpng's and libjpeg's own error handling, which
    // JUCE's loaders do not use safely.
    struct PictureSize
    {
        int width = 0;
        int height = 0;
    };

    namespace pictureLimits
    {
        constexpr int maximumSide = 16384;
        constexpr juce::int64 maximumPixels = 64000000;

        // The most work a JPEG may ask for: its scans, and its pixels times
        // its scans (a baseline picture has one scan, or one per colour; a
        // progressive photo about ten).
        constexpr int maximumJpegScans = 100;
        constexpr juce::int64 maximumJpegScanPixels = 128000000;
    }

    // The size a PNG or JPEG header declares; zero for anything else.
    PictureSize readPictureSize (const void* data, size_t numBytes);

    // Positive, at most 16384 pixels a side and 64 megapixels.
    bool isWithinPictureLimits (PictureSize size);

    // How far a JPEG decode went: the highest scan it came to, and whether
    // it gave up there for the work the scans ask for.
    struct PictureWork
    {
        int scansReached = 0;
        bool refusedForWork = false;
    };

    // The picture, or an empty image when the bytes are no PNG or JPEG
    // picture, declare a size beyond the limits, ask for more work than the
    // JPEG limits allow, or are damaged. The work done is told when asked.
    juce::Image decodePicture (const void* data, size_t numBytes, PictureWork* work = nullptr);

    // Scaled down (never up) so that its longer side is at most the given
    // number of pixels.
    juce::Image shrinkPicture (const juce::Image& picture, int longestSide);
}
