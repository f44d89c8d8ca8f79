#pragma once

// Pictures of a screen against reference pictures kept in the tree: each
// channel within 8, a small share of the pixels allowed beyond (a caret, a
// font's hinting). With KELVANE_WRITE_SNAPSHOTS set, a test writes its
// picture as the new reference instead (see the README).
//
// Header only, on juce_graphics alone: test programs built on the plug-in's
// code and the host programs, which carry JUCE of their own, both use it.

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

namespace kelvane::testing::pictures
{
    inline constexpr int channelTolerance = 8;
    inline constexpr double shareBeyond = 0.002;

    inline bool channelsWithin (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
            && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
            && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance
            && std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance;
    }

    // Pixels of the area where some channel differs by more than the tolerance.
    inline int countDiffering (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int tolerance)
    {
        int differing = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (! channelsWithin (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance))
                    ++differing;

        return differing;
    }

    // Each channel within 8 over the area, leaving out the areas aside; at
    // most 0.2 % of the pixels compared beyond.
    inline ::testing::AssertionResult nearlyTheSame (const juce::Image& image, const juce::Image& expected,
                                                     juce::Rectangle<int> area,
                                                     const juce::RectangleList<int>& aside = {})
    {
        if (! image.getBounds().contains (area) || ! expected.getBounds().contains (area))
            return ::testing::AssertionFailure() << "the area " << area.toString() << " is not in both pictures ("
                                                 << image.getBounds().toString() << ", " << expected.getBounds().toString() << ")";

        juce::RectangleList<int> compared (area);
        compared.subtract (aside);

        int differing = 0, pixels = 0;
        for (const auto& part : compared)
        {
            differing += countDiffering (image, expected, part, channelTolerance);
            pixels += part.getWidth() * part.getHeight();
        }

        if ((double) differing > shareBeyond * pixels)
            return ::testing::AssertionFailure() << differing << " of " << pixels << " pixels differ by more than "
                                                 << channelTolerance;

        return ::testing::AssertionSuccess() << differing << " of " << pixels << " pixels differ";
    }

    inline bool writingReferences()
    {
        const char* value = std::getenv ("KELVANE_WRITE_SNAPSHOTS");
        return value != nullptr && *value != 0;
    }

    inline ::testing::AssertionResult writePng (const juce::Image& image, const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);

        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
            return ::testing::AssertionFailure() << "cannot write " << file.getFullPathName();

        return ::testing::AssertionSuccess();
    }
}
