/*
 * Tests the palette table: seven named rows, each with a plain and a CRT set of background,
 * secondary and foreground colours. It covers the fallback for indexes out of range, the
 * brightness and contrast adjustment that paletteColours applies, and the bar-to-palette cycle.
 * Each row is checked against the design table in DesignPalettes.h twice, once read straight from
 * the table and once through paletteColours with neutral adjustment.
 */
#include "editor/Palettes.h"

#include "DesignPalettes.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>

using namespace kelvane;

namespace
{
    // Three colours per row and variant, over every row, for the tests that must hold across the
    // whole table.
    std::vector<juce::Colour> everyTableColour()
    {
        std::vector<juce::Colour> colours;

        for (int i = 0; i < paletteCount; ++i)
            for (auto& triple : { plainPaletteColours (i), crtPaletteColours (i) })
                colours.insert (colours.end(), { triple.background, triple.secondary, triple.foreground });

        return colours;
    }
}

TEST (Palettes, NamesAndTheEdgesOfTheTable)
{
    // Expected names in index order, one per row.
    const char* names[] = { "B/W", "GREEN", "ORANGE", "BLUE", "RED", "YELLOW", "PURPLE" };

    for (int i = 0; i < paletteCount; ++i)
        EXPECT_EQ (paletteName (i), names[i]);

    // Any index outside 0..6, including the int extremes, must fall back to row 0's name and plain
    // colours; the CRT lookup falls back to the plain row 0 as well.
    for (int outside : { -1, 7, 9, -3, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
    {
        SCOPED_TRACE (outside);
        EXPECT_EQ (paletteName (outside), "B/W");
        EXPECT_EQ (plainPaletteColours (outside), plainPaletteColours (0));
        EXPECT_EQ (crtPaletteColours (outside), plainPaletteColours (0));
    }
}

TEST (Palettes, FirstAndLastRowsInBothVariants)
{
    EXPECT_EQ (plainPaletteColours (0), (PaletteColours { juce::Colour (0xff101010), juce::Colour (0xff000000), juce::Colour (0xffffffff) }));
    EXPECT_EQ (crtPaletteColours (0), (PaletteColours { juce::Colour (0xff080b09), juce::Colour (0xff000000), juce::Colour (0xffd8e4d7) }));
    EXPECT_EQ (plainPaletteColours (6), (PaletteColours { juce::Colour (0xff13081a), juce::Colour (0xff13081a), juce::Colour (0xffa84de0) }));
    EXPECT_EQ (crtPaletteColours (6), (PaletteColours { juce::Colour (0xff0d0312), juce::Colour (0xff070109), juce::Colour (0xffc87af0) }));

    // With brightness and contrast both 0, paletteColours returns the table's row unchanged in
    // either variant.
    EXPECT_EQ (paletteColours (1, false, 0.0f, 0.0f), plainPaletteColours (1));
    EXPECT_EQ (paletteColours (1, true, 0.0f, 0.0f), crtPaletteColours (1));
}

TEST (Palettes, EveryRowInBothLooksHasTheDesignsColours)
{
    using palette_literals::designPalettes;

    ASSERT_EQ ((int) std::size (designPalettes), paletteCount);

    for (int i = 0; i < paletteCount; ++i)
    {
        const auto& row = designPalettes[i];
        SCOPED_TRACE (row.name);
        EXPECT_EQ (paletteName (i), row.name);

        for (const bool crt : { false, true })
        {
            SCOPED_TRACE (crt ? "CRT" : "plain");
            // Three ARGB values in the order background, secondary, foreground.
            const auto* expected = crt ? row.crt : row.plain;
            const auto table = crt ? crtPaletteColours (i) : plainPaletteColours (i);
            const auto shown = paletteColours (i, crt, 0.0f, 0.0f);

            for (const auto& triple : { table, shown })
            {
                EXPECT_EQ (triple.background.getARGB(), expected[0]);
                EXPECT_EQ (triple.secondary.getARGB(), expected[1]);
                EXPECT_EQ (triple.foreground.getARGB(), expected[2]);
            }
        }
    }
}

TEST (BrightnessContrast, TheColourCases)
{
    struct Case
    {
        juce::uint32 colour;
        float brightness, contrast;
        juce::uint32 expected;
    };

    // Each case gives an input colour, brightness, contrast and the exact ARGB expected back.
    const Case cases[] = {
        { 0xff3dc437, 0.0f, 0.3f, 0xff2bd523 },
        { 0xff3dc437, 0.3f, 0.0f, 0xff63ea5d },
        { 0xffffffff, 0.0f, -0.3f, 0xffe4e4e4 },
        { 0x803dc437, 0.0f, 0.3f, 0x802bd523 },   // alpha is kept
        { 0xffffffff, 0.3f, 0.3f, 0xffffffff },   // clamped at the top
        { 0xff000000, -0.3f, 0.3f, 0xff000000 },  // and at the bottom
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString ((juce::int64) c.colour) + " b " + juce::String (c.brightness) + " c " + juce::String (c.contrast));
        EXPECT_EQ (applyBrightnessContrast (juce::Colour (c.colour), c.brightness, c.contrast).getARGB(), c.expected);
    }

    // Row 1's plain foreground at contrast 0.3 gives the first case's result, so paletteColours
    // passes its arguments through the same adjustment.
    EXPECT_EQ (paletteColours (1, false, 0.0f, 0.3f).foreground, juce::Colour (0xff2bd523));
}

TEST (BrightnessContrast, NeutralKeepsEveryTableColour)
{
    for (auto colour : everyTableColour())
        EXPECT_EQ (applyBrightnessContrast (colour, 0.0f, 0.0f), colour);
}

TEST (BrightnessContrast, NotANumberIsNeutralAndHugeValuesStayInRange)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    for (auto colour : everyTableColour())
    {
        // NaN for both, or infinite brightness with negative infinite contrast, must leave every
        // table colour exactly as it was.
        EXPECT_EQ (applyBrightnessContrast (colour, nan, nan), colour);
        EXPECT_EQ (applyBrightnessContrast (colour, inf, -inf), colour);
    }

    // Contrast 2.59 divides by zero; beyond it the factor turns negative.
    for (float contrast : { 2.59f, 3.0f, 1.0e30f, -1.0e30f })
        for (float brightness : { 0.0f, 1.0e30f, -1.0e30f })
        {
            const auto out = applyBrightnessContrast (juce::Colour (0xff3dc437), brightness, contrast);
            // Alpha stays opaque even where the contrast factor is infinite or negative.
            EXPECT_EQ (out.getAlpha(), 0xff);
        }

    // A huge brightness with neutral contrast clamps all channels to white, and a huge negative
    // one to black.
    EXPECT_EQ (applyBrightnessContrast (juce::Colour (0xff3dc437), 1.0e30f, 0.0f), juce::Colour (0xffffffff));
    EXPECT_EQ (applyBrightnessContrast (juce::Colour (0xff3dc437), -1.0e30f, 0.0f), juce::Colour (0xff000000));
}

TEST (Palettes, EasterEggBarsCycleThroughEveryPalette)
{
    // Bar n maps to palette (n + 1) mod 7: bar 0 gives 1, bar 6 wraps to 0, and bar 47 gives 48
    // mod 7 = 6.
    EXPECT_EQ (easterEggPaletteOfBar (0), 1);
    EXPECT_EQ (easterEggPaletteOfBar (5), 6);
    EXPECT_EQ (easterEggPaletteOfBar (6), 0);
    EXPECT_EQ (easterEggPaletteOfBar (7), 1);
    EXPECT_EQ (easterEggPaletteOfBar (13), 0);
    EXPECT_EQ (easterEggPaletteOfBar (47), 6);
}
