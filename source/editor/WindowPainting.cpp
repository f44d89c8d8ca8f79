/*
 * Computes where the window's fixed painted pieces sit and paints them. The band field, level
 * grid, scale texts and frequency marks follow from a bar height, and the marks also follow from
 * WindowPaintInputs. paintWindow draws from back to front, so later pieces lie on top, and it
 * takes the height from bar 0 of its inputs. barDependentArea calls the same layout functions, so
 * the repaint area matches what is painted. paintWindowOverChildren keeps a CRT overlay image in
 * the caller's cache and rebuilds it only on a size change.
 */
#include "WindowPainting.h"

#include "CrtOverlay.h"
#include "PixelFont.h"
#include "processor/KelvaneDisplaySnapshot.h"

#include <cmath>

namespace kelvane
{
namespace
{
    // Bar i starts at 49 + 18 i, so bar 47 covers 895..911, inside the band field's 48..912.
    constexpr int barLeft = 49, barSpacing = 18, barWidth = 16;
    constexpr int barHeight = 266, midiModeBarHeight = 212;
    constexpr int bandFieldLeft = 48, bandFieldWidth = 864;

    constexpr float scaleFontHeight = 13.0f, markFontHeight = 13.0f, sectionFontHeight = 11.0f;
    constexpr int markWidth = 48, markHeight = 15, markGap = 2;

    // No window comes near this; it keeps the arithmetic on bar sizes in range
    // whatever the window hands in.
    constexpr int largestCoordinate = 1 << 20;

    // Keeps later sums such as y + height far from int overflow, whatever the input.
    int saneCoordinate (int value) { return juce::jlimit (-largestCoordinate, largestCoordinate, value); }

    // Width and height are also kept non-negative, so a negative size becomes an empty rectangle.
    juce::Rectangle<int> saneRectangle (juce::Rectangle<int> r)
    {
        return { saneCoordinate (r.getX()), saneCoordinate (r.getY()),
                 juce::jlimit (0, largestCoordinate, r.getWidth()), juce::jlimit (0, largestCoordinate, r.getHeight()) };
    }

    // All bars are taken to share bar 0's height; the other bars are not read here.
    int barHeightOf (const WindowPaintInputs& inputs) { return saneRectangle (inputs.bars[0]).getHeight(); }

    void paintLevelGrid (juce::Graphics& g, juce::Colour foreground, int height)
    {
        for (const auto& row : levelGridRows (height))
        {
            g.setColour (foreground.withAlpha (row.alpha));
            // Each line is 1 pixel tall and centred on its row's y, so it may straddle two pixel
            // rows.
            g.fillRect (juce::Rectangle<float> ((float) bandFieldLeft, row.y - 0.5f, (float) bandFieldWidth, 1.0f));
        }
    }

    void paintRetunedBands (juce::Graphics& g, const WindowPaintInputs& inputs)
    {
        const auto foreground = inputs.colours.foreground;

        for (size_t band = 0; band < inputs.bars.size(); ++band)
        {
            // Written as a negated comparison so that zero, negative and NaN entries are all
            // skipped.
            if (! (inputs.retunedFrequencies[band] > 0.0f))
                continue;

            const auto bar = saneRectangle (inputs.bars[band]);
            g.setColour (foreground.withAlpha (windowAlpha::retunedBar));
            g.fillRect (bar);
            g.setColour (foreground.withAlpha (windowAlpha::retunedBarFoot));
            // A stronger 2-pixel foot along the bottom edge of the bar.
            g.fillRect (bar.getX(), bar.getBottom() - 2, bar.getWidth(), 2);
        }
    }

    void paintTexts (juce::Graphics& g, const juce::Font& font, juce::Colour colour, const PlacedText* texts, size_t count,
                     juce::Justification justification, bool ellipsis)
    {
        g.setColour (colour);
        g.setFont (font);

        // Empty texts are skipped, which is how frequencyMarkText's out-of-range results leave no
        // mark.
        for (size_t i = 0; i < count; ++i)
            if (texts[i].text.isNotEmpty())
                g.drawText (texts[i].text, texts[i].box, justification, ellipsis);
    }

    void paintSectionHeaders (juce::Graphics& g, const PaletteColours& colours)
    {
        g.setFont (pixelFont (sectionFontHeight));

        for (const auto& header : sectionHeaders)
        {
            const auto box = header.box();
            g.setColour (colours.foreground);
            g.fillRoundedRectangle (box.toFloat(), 1.0f);
            g.setColour (colours.secondary);
            g.drawText (header.title, box, juce::Justification::centred, false);
        }
    }
}

//==============================================================================
std::array<juce::Rectangle<int>, windowBandCount> bandBarBounds (bool midiMode)
{
    std::array<juce::Rectangle<int>, windowBandCount> bars;

    for (int i = 0; i < windowBandCount; ++i)
        bars[(size_t) i] = { barLeft + barSpacing * i, bandFieldTop, barWidth, midiMode ? midiModeBarHeight : barHeight };

    return bars;
}

juce::Rectangle<int> bandFieldArea (int height)
{
    return { bandFieldLeft, bandFieldTop, bandFieldWidth, juce::jlimit (0, largestCoordinate, height) };
}

juce::Rectangle<int> barDependentArea (int height)
{
    // Glyphs may reach a pixel past their box.
    constexpr int textMargin = 2;

    // Uses the non-MIDI bar positions, stretched to the given height, only to place the marks; the
    // mark texts themselves are not used.
    WindowPaintInputs inputs;
    inputs.bars = bandBarBounds (false);
    for (auto& bar : inputs.bars)
        bar.setHeight (juce::jlimit (0, largestCoordinate, height));

    auto area = bandFieldArea (height);

    for (const auto& row : levelGridRows (height))
        area = area.getUnion (juce::Rectangle<float> ((float) bandFieldLeft, row.y - 0.5f, (float) bandFieldWidth, 1.0f)
                                  .getSmallestIntegerContainer());

    for (const auto& text : levelScaleTexts (height))
        area = area.getUnion (text.box.expanded (textMargin));

    // Mark boxes move down with the height but keep their columns.
    for (const auto& mark : frequencyMarks (inputs))
        area = area.getUnion (mark.box.expanded (textMargin));

    return area;
}

std::array<LevelGridRow, 26> levelGridRows (int height)
{
    const float h = (float) juce::jlimit (0, largestCoordinate, height);
    std::array<LevelGridRow, 26> rows;

    for (int i = 0; i < (int) rows.size(); ++i)
    {
        const bool outer = i == 0 || i == (int) rows.size() - 1;
        // For height 266 the rows sit at 102, 112.64, ..., 368: rows 0 and 25 are outer, and rows
        // 5, 10, 15 and 20 get the fifth alpha.
        rows[(size_t) i] = { (float) i * h / 25.0f + (float) bandFieldTop,
                             outer ? windowAlpha::gridOuter : (i % 5 == 0 ? windowAlpha::gridFifth : windowAlpha::gridOther) };
    }

    return rows;
}

std::array<PlacedText, 6> levelScaleTexts (int height)
{
    const float h = (float) juce::jlimit (0, largestCoordinate, height);
    std::array<PlacedText, 6> texts;

    for (int k = 0; k < (int) texts.size(); ++k)
    {
        // Level k sits at the fifth k of the height. For 266, "100" is at 102 and "0" at 368, each
        // in a 25 x 14 box ending at x 43, left of the field at 48.
        const int y = juce::roundToInt ((float) k * h / 5.0f + (float) bandFieldTop);
        texts[(size_t) k] = { juce::String (100 - 20 * k), { 18, y - 7, 25, 14 } };
    }

    return texts;
}

std::array<PlacedText, frequencyMarkBands.size()> frequencyMarks (const WindowPaintInputs& inputs)
{
    const auto bar0 = saneRectangle (inputs.bars[0]);
    // Marks start 2 pixels below bar 0's bottom, at 370 for the default bars.
    const int top = bar0.getY() + bar0.getHeight() + markGap;
    std::array<PlacedText, frequencyMarkBands.size()> marks;

    for (size_t i = 0; i < marks.size(); ++i)
    {
        const auto band = (size_t) frequencyMarkBands[i];
        const auto bar = saneRectangle (inputs.bars[band]);
        // Bar 47 at x 895 has centre 903, so its 48-wide mark box covers 879..927.
        const int centre = bar.getX() + bar.getWidth() / 2;
        marks[i] = { frequencyMarkText (inputs.bandFrequencies[band]), { centre - markWidth / 2, top, markWidth, markHeight } };
    }

    return marks;
}

juce::Rectangle<int> sectionSeparatorArea (int x)
{
    return { x, SectionHeader::sectionHeaderTop, 1, 102 };
}

//==============================================================================
float bandFrequency (bool midiMode, const std::array<float, windowBandCount>& retunedFrequencies,
                     int shiftIndexOrMinus1, int band)
{
    if (midiMode)
    {
        // The range check guards the array index; bands outside it go straight to the MIDI grid.
        if (band >= 0 && band < windowBandCount && retunedFrequencies[(size_t) band] > 0.0f)
            return retunedFrequencies[(size_t) band];

        return KelvaneDisplaySnapshot::midiGridFrequency (band);
    }

    // The choice index becomes an offset of index minus 1 (0, 1, 2 give -1, 0, +1); a missing
    // parameter (-1) gives 0, the same as OFF.
    return KelvaneDisplaySnapshot::shiftedGridFrequency (band, shiftIndexOrMinus1 < 0 ? 0 : shiftIndexOrMinus1 - 1);
}

juce::String frequencyMarkText (float hz)
{
    // Written so that a NaN fails too.
    if (! (hz >= 0.0f && hz < 100000.0f))
        return {};

    if (hz >= 1000.0f)
        return juce::String ((double) hz / 1000.0, 1) + "k";

    // Below 1 kHz the value is rounded, so 929.4 gives "929".
    return juce::String (juce::roundToInt (hz));
}

//==============================================================================
void paintWindow (juce::Graphics& g, const WindowPaintInputs& inputs)
{
    const auto& colours = inputs.colours;
    const int height = barHeightOf (inputs);

    g.fillAll (colours.background);

    g.setColour (colours.foreground.withAlpha (windowAlpha::panelOutline));
    g.drawRoundedRectangle (panelOutlineArea.toFloat(), 13.0f, 1.0f);

    g.setColour (colours.secondary);
    g.fillRect (bandFieldArea (height));

    paintLevelGrid (g, colours.foreground, height);

    // Retuned bands are shown only while MIDI mode and the keyboard are both on; they lie over the
    // grid but under the texts.
    if (inputs.midiMode && inputs.keyboardShown)
        paintRetunedBands (g, inputs);

    const auto scale = levelScaleTexts (height);
    paintTexts (g, pixelFont (scaleFontHeight), colours.foreground, scale.data(), scale.size(),
                juce::Justification::centredRight, true);

    const auto marks = frequencyMarks (inputs);
    paintTexts (g, pixelFont (markFontHeight), colours.foreground, marks.data(), marks.size(),
                juce::Justification::centred, false);

    paintSectionHeaders (g, colours);

    g.setColour (colours.foreground.withAlpha (windowAlpha::separator));

    for (int x : sectionSeparatorXs)
        g.fillRect (sectionSeparatorArea (x));
}

void paintWindowOverChildren (juce::Graphics& g, juce::Image& crtOverlayCache, bool crtOn, float rollBarPosition,
                              juce::Colour foreground, int width, int height)
{
    if (! crtOn)
        return;

    // Rebuilt only when the cache is invalid or its size differs from width x height.
    if (! crtOverlayCache.isValid() || crtOverlayCache.getWidth() != width || crtOverlayCache.getHeight() != height)
        crtOverlayCache = sharedCrtOverlay (width, height, foreground);

    if (crtOverlayCache.isValid() && ! g.isClipEmpty())
    {
        // The image carries its own alphas: a translucent colour left on the
        // context would fade it.
        g.setOpacity (1.0f);
        g.drawImageAt (crtOverlayCache, 0, 0);
    }

    // The roll bar is drawn even when no overlay image could be made.
    drawCrtRollBar (g, rollBarPosition, width, foreground);
}
}
