/*
 * Holds seven two-tone colour schemes, each with a plain and a CRT variant, and turns an index
 * into one set of colours. Every lookup maps an index outside the table to row 0's plain colours.
 * paletteColours picks the variant and then passes each colour through applyBrightnessContrast,
 * which shifts red, green and blue about a midpoint of 128 and keeps alpha. easterEggPaletteOfBar
 * cycles bars through the rows in a fixed order.
 */
#include "Palettes.h"

#include <array>
#include <cmath>

namespace kelvane
{
namespace
{
    // Colours are packed ARGB values, one row per palette, with the plain variant first and then
    // the CRT variant.
    struct PaletteRow
    {
        const char* name;
        juce::uint32 plainBackground, plainSecondary, plainForeground;
        juce::uint32 crtBackground, crtSecondary, crtForeground;
    };

    // The row's position is the palette index, and row 0 is the fallback for any index outside the
    // table.
    constexpr std::array<PaletteRow, paletteCount> paletteTable {{
        { "B/W",    0xff101010, 0xff000000, 0xffffffff, 0xff080b09, 0xff000000, 0xffd8e4d7 },
        { "GREEN",  0xff091808, 0xff091808, 0xff3dc437, 0xff031005, 0xff020803, 0xff65e35e },
        { "ORANGE", 0xff181108, 0xff181108, 0xffd47a36, 0xff120904, 0xff080301, 0xfff5a24b },
        { "BLUE",   0xff081518, 0xff081518, 0xff37a8c4, 0xff031014, 0xff02080b, 0xff57cce4 },
        { "RED",    0xff180808, 0xff180808, 0xffc43737, 0xff130403, 0xff090202, 0xffef665d },
        { "YELLOW", 0xff181708, 0xff181708, 0xffc4a437, 0xff121004, 0xff080702, 0xffe7cf62 },
        { "PURPLE", 0xff13081a, 0xff13081a, 0xffa84de0, 0xff0d0312, 0xff070109, 0xffc87af0 },
    }};

    bool inTable (int index) { return index >= 0 && index < paletteCount; }

    juce::uint8 transformChannel (juce::uint8 value, float factor, float offset)
    {
        // Contrast scales the distance from 128, and brightness then adds an offset.
        const float v = ((float) value - 128.0f) * factor + 128.0f + offset;

        // Written so that a NaN lands on 0 rather than in an undefined conversion.
        if (! (v > 0.0f))
            return 0;

        // Results above 255 clamp to 255, and the rest are cut to whole values: 231.8 becomes 231.
        return v >= 255.0f ? (juce::uint8) 255 : (juce::uint8) v;
    }
}

PaletteColours plainPaletteColours (int index)
{
    const auto& row = paletteTable[(size_t) (inTable (index) ? index : 0)];
    return { juce::Colour (row.plainBackground), juce::Colour (row.plainSecondary), juce::Colour (row.plainForeground) };
}

PaletteColours crtPaletteColours (int index)
{
    // An index outside the table gets the plain row 0, not the CRT row 0.
    if (! inTable (index))
        return plainPaletteColours (0);

    const auto& row = paletteTable[(size_t) index];
    return { juce::Colour (row.crtBackground), juce::Colour (row.crtSecondary), juce::Colour (row.crtForeground) };
}

PaletteColours paletteColours (int index, bool crtOn, float brightness, float contrast)
{
    const auto colours = crtOn ? crtPaletteColours (index) : plainPaletteColours (index);
    return { applyBrightnessContrast (colours.background, brightness, contrast),
             applyBrightnessContrast (colours.secondary, brightness, contrast),
             applyBrightnessContrast (colours.foreground, brightness, contrast) };
}

juce::String paletteName (int index)
{
    return paletteTable[(size_t) (inTable (index) ? index : 0)].name;
}

juce::Colour applyBrightnessContrast (juce::Colour colour, float brightness, float contrast)
{
    if (! std::isfinite (brightness))
        brightness = 0.0f;

    if (! std::isfinite (contrast))
        contrast = 0.0f;

    const float c = contrast * 100.0f;
    // At contrast 0, factor is 255 * 259 / (259 * 255) = 1, so nothing changes. At 0.3, c is 30
    // and factor is 285 * 259 / (229 * 255), about 1.264. With brightness 0.1, a red of 200
    // becomes 72 * 1.264 + 128 + 12.8, about 231.8.
    const float factor = (c + 255.0f) * 259.0f / ((259.0f - c) * 255.0f);
    const float offset = brightness * 128.0f;

    return juce::Colour (transformChannel (colour.getRed(), factor, offset),
                         transformChannel (colour.getGreen(), factor, offset),
                         transformChannel (colour.getBlue(), factor, offset),
                         colour.getAlpha());
}

int easterEggPaletteOfBar (int bar)
{
    static constexpr std::array<int, paletteCount> order { 1, 2, 3, 4, 5, 6, 0 };
    // The double modulo keeps negative bars in range: bar -1 gives 6 and palette 0, bar 0 gives
    // palette 1, and bar 7 wraps back to palette 1.
    return order[(size_t) (((bar % paletteCount) + paletteCount) % paletteCount)];
}
}
