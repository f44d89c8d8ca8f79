#include "editor/WindowPainting.h"

#include "editor/CrtOverlay.h"
#include "editor/PixelFont.h"
#include "processor/engine/BandFilterEngine.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace window_painting_tests
{
    using namespace kelvane;
    using namespace kelvane::testing;

    constexpr int W = 960, H = 530;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    // Plain "B/W": background, secondary, foreground.
    const juce::Colour B (0xff101010), S (0xff000000), F (0xffffffff);
    const PaletteColours blackAndWhite { B, S, F };

    constexpr int shiftMinusOne = 0, shiftOff = 1, shiftPlusOne = 2, noShift = -1;

    // The window's inputs as it hands them in: the bars of its layout and
    // every band's frequency by the window's rule.
    WindowPaintInputs inputsFor (bool midiMode, int shiftIndex = shiftOff,
                                 const std::array<float, 48>& retuned = {}, bool keyboardShown = true)
    {
        WindowPaintInputs inputs;
        inputs.colours = blackAndWhite;
        inputs.bars = bandBarBounds (midiMode);
        inputs.midiMode = midiMode;
        inputs.keyboardShown = keyboardShown && midiMode;
        inputs.retunedFrequencies = retuned;

        for (int band = 0; band < 48; ++band)
            inputs.bandFrequencies[(size_t) band] = bandFrequency (midiMode, retuned, shiftIndex, band);

        return inputs;
    }

    juce::Image painted (const WindowPaintInputs& inputs)
    {
        return paintToImage (W, H, [&] (juce::Graphics& g) { paintWindow (g, inputs); });
    }

    // A layer of this colour and alpha byte, covering that fraction of a
    // pixel, over what was there.
    juce::Colour over (juce::Colour under, juce::Colour colour, double alphaByte, double coverage = 1.0)
    {
        return under.overlaidWith (colour.withAlpha ((float) (alphaByte * coverage / 255.0)));
    }

    // The text drawn alone where the window puts it, the way the window draws it.
    juce::Image textAlone (const juce::String& text, juce::Rectangle<int> box, float fontHeight, juce::Justification justification,
                           juce::Colour ink = F, juce::Colour paper = B)
    {
        return paintToImage (W, H, [&] (juce::Graphics& g)
                             {
                                 g.setColour (ink);
                                 g.setFont (juce::Font (pixelTypeface()).withHeight (fontHeight));
                                 g.drawText (text, box, justification, false);
                             },
                             paper);
    }

    bool areasMatch (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int tolerance = 0)
    {
        return imagesMatch (a.getClippedImage (area), b.getClippedImage (area), tolerance);
    }

    // Ink bounds inside an area, in image coordinates.
    juce::Rectangle<int> inkIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
    {
        return inkBounds (image.getClippedImage (area), background).translated (area.getX(), area.getY());
    }

    // The level scale's boxes end at x 43; the first mark's box reaches under
    // the "0" of the scale.
    juce::Rectangle<int> clearOfScale (juce::Rectangle<int> box)
    {
        return box.withLeft (std::max (box.getX(), 44));
    }

    const std::array<const char*, 7> defaultMarks { "55", "141", "362", "929", "2.4k", "6.1k", "13.9k" };

//==============================================================================
TEST (WindowPaintingLayout, BandBars)
{
    for (bool midi : { false, true })
    {
        const auto bars = bandBarBounds (midi);

        for (int i = 0; i < 48; ++i)
            EXPECT_EQ (bars[(size_t) i], juce::Rectangle<int> (49 + 18 * i, 102, 16, midi ? 212 : 266)) << i;
    }

    EXPECT_EQ (bandBarBounds (false)[47].getRight(), 911);
    EXPECT_EQ (bandFieldArea (266), juce::Rectangle<int> (48, 102, 864, 266));
    EXPECT_EQ (bandFieldArea (212), juce::Rectangle<int> (48, 102, 864, 212));
}

TEST (WindowPaintingLayout, FixedTables)
{
    struct Header
    {
        const char* title;
        juce::Rectangle<int> box;
    };

    const Header expected[] = {
        { "MASTER", { 23, 397, 208, 14 } }, { "FILTER", { 257, 397, 212, 14 } },
        { "TRIP", { 495, 397, 280, 14 } }, { "PAN", { 801, 397, 136, 14 } },
    };

    ASSERT_EQ (sectionHeaders.size(), std::size (expected));

    for (size_t i = 0; i < sectionHeaders.size(); ++i)
    {
        EXPECT_STREQ (sectionHeaders[i].title, expected[i].title);
        EXPECT_EQ (sectionHeaders[i].box(), expected[i].box);
    }

    EXPECT_EQ (sectionSeparatorXs, (std::array<int, 3> { 244, 482, 788 }));
    EXPECT_EQ (sectionSeparatorArea (482), juce::Rectangle<int> (482, 397, 1, 102));
    EXPECT_EQ (frequencyMarkBands, (std::array<int, 7> { 0, 8, 16, 24, 32, 40, 47 }));
}

TEST (WindowPaintingLayout, LevelGridRows)
{
    for (int height : { 266, 212 })
    {
        const auto rows = levelGridRows (height);

        for (int i = 0; i < 26; ++i)
        {
            SCOPED_TRACE (juce::String (height) + " row " + juce::String (i));
            EXPECT_FLOAT_EQ (rows[(size_t) i].y, (float) i * (float) height / 25.0f + 102.0f);
            EXPECT_EQ ((int) rows[(size_t) i].alpha, i == 0 || i == 25 ? 178 : (i % 5 == 0 ? 107 : 28));
        }

        EXPECT_FLOAT_EQ (rows[25].y, 102.0f + (float) height);
    }

    // The alphas are the share of 255, rounded.
    EXPECT_EQ ((int) windowAlpha::gridOuter, juce::roundToInt (0.7 * 255));
    EXPECT_EQ ((int) windowAlpha::gridFifth, juce::roundToInt (0.42 * 255));
    EXPECT_EQ ((int) windowAlpha::gridOther, juce::roundToInt (0.11 * 255));
}

TEST (WindowPaintingLayout, LevelScaleTexts)
{
    struct Case
    {
        int height;
        std::array<int, 6> centres;
    };

    // round (k x H / 5 + 102)
    const Case cases[] = { { 266, { 102, 155, 208, 262, 315, 368 } }, { 212, { 102, 144, 187, 229, 272, 314 } } };

    for (const auto& c : cases)
    {
        const auto texts = levelScaleTexts (c.height);

        for (int k = 0; k < 6; ++k)
        {
            EXPECT_EQ (texts[(size_t) k].text, juce::String (100 - 20 * k));
            EXPECT_EQ (texts[(size_t) k].box, juce::Rectangle<int> (18, c.centres[(size_t) k] - 7, 25, 14)) << c.height << " " << k;
        }
    }
}

TEST (WindowPaintingLayout, FrequencyMarkPlaces)
{
    const int centres[] = { 57, 201, 345, 489, 633, 777, 903 };

    for (bool midi : { false, true })
    {
        const auto marks = frequencyMarks (inputsFor (midi));

        for (size_t i = 0; i < marks.size(); ++i)
        {
            // Right under bar 0: 370, or 316 with the MIDI mode's shorter bars.
            EXPECT_EQ (marks[i].box, juce::Rectangle<int> (centres[i] - 24, midi ? 316 : 370, 48, 15)) << i;

            if (! midi)
            {
                EXPECT_EQ (marks[i].text, defaultMarks[i]);
            }
        }
    }
}

//==============================================================================
TEST (WindowPaintingFrequencies, MarkTexts)
{
    struct Case
    {
        float hz;
        const char* text;
    };

    const Case cases[] = {
        { 55.0f, "55" }, { 141.09f, "141" }, { 57.5f, "58" }, { 0.0f, "0" }, { 0.4f, "0" }, { 999.4f, "999" },
        { 999.6f, "1000" }, { 1000.0f, "1.0k" }, { 2384.6f, "2.4k" }, { 6119.4f, "6.1k" }, { 13949.0f, "13.9k" },
        { 20000.0f, "20.0k" }, { 12543.85f, "12.5k" }, { 99940.0f, "99.9k" },
        { std::numeric_limits<float>::denorm_min(), "0" },
        // Nothing a band can be: no mark at all.
        { -0.1f, "" }, { -55.0f, "" }, { 100000.0f, "" }, { 1.0e30f, "" }, { std::numeric_limits<float>::max(), "" },
        { std::numeric_limits<float>::lowest(), "" }, { inf, "" }, { -inf, "" }, { nan, "" }, { -nan, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (frequencyMarkText (c.hz), juce::String (c.text)) << c.hz;
}

TEST (WindowPaintingFrequencies, DefaultGridAndShift)
{
    const std::array<float, 48> none {};

    for (size_t i = 0; i < frequencyMarkBands.size(); ++i)
    {
        const int band = frequencyMarkBands[i];
        EXPECT_EQ (frequencyMarkText (bandFrequency (false, none, shiftOff, band)), defaultMarks[i]) << band;
        EXPECT_EQ (bandFrequency (false, none, shiftOff, band), shiftedBandFrequency (band, 0));
        EXPECT_EQ (bandFrequency (false, none, noShift, band), shiftedBandFrequency (band, 0));
        EXPECT_EQ (bandFrequency (false, none, shiftPlusOne, band), shiftedBandFrequency (band, 1));
        EXPECT_EQ (bandFrequency (false, none, shiftMinusOne, band), shiftedBandFrequency (band, -1));
    }

    struct Case
    {
        int shift, band;
        const char* text;
    };

    const Case cases[] = {
        { shiftPlusOne, 0, "58" }, { shiftMinusOne, 0, "52" }, { noShift, 0, "55" }, { shiftPlusOne, 47, "14.8k" },
        { shiftMinusOne, 47, "13.2k" },
        // A choice index past the list moves no further than a semitone.
        { 7, 0, "58" }, { std::numeric_limits<int>::max(), 0, "58" }, { std::numeric_limits<int>::min(), 0, "55" },
        // Bands outside the grid have no frequency.
        { shiftOff, -1, "0" }, { shiftOff, 48, "0" }, { shiftOff, std::numeric_limits<int>::min(), "0" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (frequencyMarkText (bandFrequency (false, none, c.shift, c.band)), juce::String (c.text))
            << "shift " << c.shift << " band " << c.band;

    // Retuned frequencies count only in MIDI mode.
    std::array<float, 48> retuned {};
    retuned[0] = 440.0f;
    EXPECT_EQ (bandFrequency (false, retuned, shiftOff, 0), 55.0f);
}

TEST (WindowPaintingFrequencies, MidiModeGridAndRetunedBands)
{
    std::array<float, 48> retuned {};
    retuned[3] = 123.4f;
    retuned[4] = -50.0f;
    retuned[5] = nan;
    retuned[6] = inf;
    retuned[47] = 8000.0f;

    struct Case
    {
        int band;
        float hz;
    };

    const Case cases[] = {
        { 0, 27.5f }, { 3, 123.4f }, { 4, bandIndexToFrequency (4) }, { 5, bandIndexToFrequency (5) }, { 6, inf },
        { 47, 8000.0f }, { 46, bandIndexToFrequency (46) },
        // Outside 0..47 the MIDI grid's ends, never a read past the table.
        { -1, 27.5f }, { 48, bandIndexToFrequency (47) }, { std::numeric_limits<int>::max(), bandIndexToFrequency (47) },
    };

    for (const auto& c : cases)
        for (int shift : { shiftMinusOne, shiftOff, shiftPlusOne, noShift })   // the shift plays no part
            EXPECT_EQ (bandFrequency (true, retuned, shift, c.band), c.hz) << c.band;

    EXPECT_NEAR (bandIndexToFrequency (47), 7040.0f, 0.01f);   // note 117
    EXPECT_EQ (frequencyMarkText (bandFrequency (true, retuned, shiftOff, 6)), "");
}

//==============================================================================
TEST (WindowPainting, BackgroundOutlineAndBandField)
{
    const auto image = painted (inputsFor (false));

    for (auto [x, y] : { std::pair { 0, 0 }, { 959, 529 }, { 8, 300 }, { 950, 300 }, { 480, 30 }, { 480, 520 }, { 100, 390 } })
        EXPECT_TRUE (pixelIs (image, x, y, B, 1));

    // The outline's 1-pixel line is centred on the panel's edge, so half of it
    // falls on each of the two pixels there.
    const auto halfOutline = over (B, F, 140, 0.5);

    for (auto [x, y] : { std::pair { 480, 55 }, { 480, 56 }, { 480, 513 }, { 480, 514 }, { 15, 280 }, { 16, 280 },
                         { 943, 280 }, { 944, 280 } })
        EXPECT_TRUE (pixelIs (image, x, y, halfOutline, 3));

    for (auto [x, y] : { std::pair { 480, 54 }, { 480, 57 }, { 480, 512 }, { 480, 515 }, { 14, 280 }, { 17, 280 } })
        EXPECT_TRUE (pixelIs (image, x, y, B, 1));

    // Corners are rounded: the box's own corner stays background.
    EXPECT_TRUE (pixelIs (image, 16, 56, B, 1));
    EXPECT_TRUE (pixelIs (image, 943, 513, B, 1));

    // The band field: 48..911 wide, 102 down to 367, between grid lines.
    for (auto [x, y] : { std::pair { 48, 107 }, { 911, 107 }, { 300, 107 }, { 300, 362 }, { 480, 245 } })
        EXPECT_TRUE (pixelIs (image, x, y, S, 1));

    for (auto [x, y] : { std::pair { 47, 107 }, { 912, 107 }, { 300, 369 }, { 300, 380 } })
        EXPECT_TRUE (pixelIs (image, x, y, B, 1));
}

// Every grid line at its place and alpha: each pixel row it touches gets its
// share of the line over what lies under it (field or background).
TEST (WindowPainting, LevelGrid)
{
    for (bool midi : { false, true })
    {
        const auto inputs = inputsFor (midi);
        const auto image = painted (inputs);
        const int fieldBottom = 102 + (midi ? 212 : 266);

        for (const auto& row : levelGridRows (midi ? 212 : 266))
        {
            const float top = row.y - 0.5f;
            const int first = (int) std::floor (top);

            for (int y = first; y <= first + 1; ++y)
            {
                const double coverage = juce::jlimit (0.0, 1.0, std::min ((double) y + 1.0, (double) top + 1.0)
                                                                    - std::max ((double) y, (double) top));
                const auto under = y >= 102 && y < fieldBottom ? S : B;

                for (int x : { 48, 300, 911 })
                    EXPECT_TRUE (pixelIs (image, x, y, over (under, F, row.alpha, coverage), 3)) << "midi " << midi;

                // Only across the field.
                EXPECT_TRUE (pixelIs (image, 47, y, B, 1));
                EXPECT_TRUE (pixelIs (image, 912, y, B, 1));
            }
        }
    }
}

TEST (WindowPainting, LevelScale)
{
    for (bool midi : { false, true })
    {
        const auto image = painted (inputsFor (midi));
        const auto texts = levelScaleTexts (midi ? 212 : 266);
        int previousWidth = 1000;

        for (size_t k = 0; k < texts.size(); ++k)
        {
            SCOPED_TRACE (texts[k].text + (midi ? " midi" : ""));
            const auto& box = texts[k].box;

            // Right-aligned and vertically centred, in the foreground, in the pixel face.
            const auto ink = inkIn (image, box, B);
            ASSERT_FALSE (ink.isEmpty());
            EXPECT_GE (ink.getRight(), box.getRight() - 2);
            EXPECT_NEAR (ink.getCentreY(), box.getCentreY(), 3);
            EXPECT_LT (ink.getWidth(), previousWidth + (k == texts.size() - 1 ? 0 : 1));
            previousWidth = ink.getWidth();

            EXPECT_TRUE (areasMatch (image, textAlone (texts[k].text, box, 13.0f, juce::Justification::centredRight), box));
        }

        // Nothing else beside the field.
        EXPECT_EQ (countInk (image, B, 24, { 18, 70, 26, 18 }), 0);   // below the panel's corner
        EXPECT_EQ (countInk (image, B, 24, { 18, texts[5].box.getBottom() + 1, 26, 386 - texts[5].box.getBottom() }), 0);
    }
}

// The marks with the default grid and no shift, centred under their bars;
// nothing else in the strip.
TEST (WindowPainting, FrequencyMarks)
{
    for (bool midi : { false, true })
    {
        const auto inputs = inputsFor (midi);
        const auto image = painted (inputs);
        const int top = midi ? 316 : 370;
        juce::RectangleList<int> marked;

        for (const auto& text : levelScaleTexts (midi ? 212 : 266))
            marked.add (text.box);

        for (const auto& mark : frequencyMarks (inputs))
        {
            SCOPED_TRACE (mark.text + (midi ? " midi" : ""));
            const auto area = clearOfScale (mark.box);
            const auto ink = inkIn (image, area, B);
            ASSERT_FALSE (ink.isEmpty());
            EXPECT_NEAR (ink.getCentreX(), mark.box.getCentreX(), 2);
            EXPECT_TRUE (areasMatch (image, textAlone (mark.text, mark.box, 13.0f, juce::Justification::centred), area));
            marked.add (mark.box);
        }

        const juce::Rectangle<int> strip (0, top, W, 15);
        int strayInk = 0;

        for (int y = strip.getY(); y < strip.getBottom(); ++y)
            for (int x = 0; x < W; ++x)
                if (! marked.containsPoint ({ x, y }) && ! coloursMatch (image.getPixelAt (x, y), B, 24)
                    && ! (x == 15 || x == 16 || x == 943 || x == 944))   // the panel outline
                    ++strayInk;

        EXPECT_EQ (strayInk, 0);
    }

    // The MIDI mode's marks read the MIDI grid: 28 Hz under band 0.
    EXPECT_EQ (frequencyMarks (inputsFor (true))[0].text, "28");
}

TEST (WindowPainting, ShiftMovesTheMarks)
{
    const auto plain = painted (inputsFor (false, shiftOff));
    const auto shifted = painted (inputsFor (false, shiftPlusOne));
    const auto box = frequencyMarks (inputsFor (false, shiftPlusOne))[0].box;

    EXPECT_EQ (frequencyMarks (inputsFor (false, shiftPlusOne))[0].text, "58");
    EXPECT_TRUE (areasMatch (shifted, textAlone ("58", box, 13.0f, juce::Justification::centred), clearOfScale (box)));
    EXPECT_FALSE (areasMatch (shifted, plain, box));

    // Only the strip under the bars changes.
    EXPECT_TRUE (areasMatch (shifted, plain, { 0, 0, W, 370 }));
    EXPECT_TRUE (areasMatch (shifted, plain, { 0, 385, W, H - 385 }));
}

TEST (WindowPainting, MidiModeMovesGridScaleAndStripUp)
{
    const auto plain = painted (inputsFor (false));
    const auto midi = painted (inputsFor (true));

    // The field ends at 314: what was field is background now.
    EXPECT_TRUE (pixelIs (midi, 300, 310, S, 1));
    EXPECT_TRUE (pixelIs (midi, 300, 330, B, 1));
    EXPECT_TRUE (pixelIs (plain, 300, 330, S, 1));

    // The last scale text ("0") and the marks sit higher.
    EXPECT_GT (countInk (midi, B, 24, { 18, 307, 25, 14 }), 5);
    EXPECT_EQ (countInk (midi, B, 24, { 18, 361, 25, 14 }), 0);
    EXPECT_GT (countInk (midi, B, 24, { 33, 316, 48, 15 }), 5);
    EXPECT_EQ (countInk (midi, B, 24, { 33, 370, 48, 15 }), 0);

    // The bottom row does not move.
    EXPECT_TRUE (areasMatch (midi, plain, { 0, 390, W, H - 390 }));
}

// What a change of the bars' height must repaint: every pixel the paint
// changes lies inside the areas of the old height and the new one, with the
// widest marks the bands can show.
TEST (WindowPainting, EveryPixelABarHeightChangeMovesIsInsideItsAreas)
{
    std::array<float, 48> retuned {};
    retuned.fill (15000.0f); // "15.0k" under every marked bar

    for (auto [from, to] : { std::pair { false, true }, std::pair { true, false } })
    {
        const auto before = inputsFor (from, shiftOff, retuned), after = inputsFor (to, shiftOff, retuned);
        const auto a = painted (before), b = painted (after);
        const auto areaBefore = barDependentArea (before.bars[0].getHeight());
        const auto areaAfter = barDependentArea (after.bars[0].getHeight());

        int moved = 0;
        for (int y = 0; y < H; ++y)
        {
            for (int x = 0; x < W; ++x)
            {
                if (coloursMatch (a.getPixelAt (x, y), b.getPixelAt (x, y), 0))
                    continue;

                ++moved;
                EXPECT_TRUE (areaBefore.contains (x, y) || areaAfter.contains (x, y)) << x << ", " << y;
            }
        }

        EXPECT_GT (moved, 1000);
    }

    // The scale beside the field is part of it, from the "100" above the
    // field's top to the "0" below its bottom.
    EXPECT_LE (barDependentArea (266).getX(), 18);
    EXPECT_LE (barDependentArea (266).getY(), 95);
    EXPECT_GE (barDependentArea (266).getBottom(), 385);
}

TEST (WindowPainting, RetunedBandsAreMarkedInMidiModeOnly)
{
    std::array<float, 48> retuned {};
    retuned[5] = 200.0f;
    retuned[30] = 1000.0f;
    retuned[12] = -3.0f;   // not retuned
    retuned[13] = nan;     // not retuned

    const auto marked = painted (inputsFor (true, shiftOff, retuned));
    const auto bars = bandBarBounds (true);

    for (size_t band = 0; band < 48; ++band)
    {
        SCOPED_TRACE ((int) band);
        const bool isRetuned = band == 5 || band == 30;
        const int x = bars[band].getCentreX();

        // The whole bar tinted (between grid lines), its foot brighter.
        EXPECT_TRUE (pixelIs (marked, x, 106, isRetuned ? over (S, F, 26) : S, 2));
        EXPECT_TRUE (pixelIs (marked, bars[band].getX(), 200, isRetuned ? over (S, F, 26) : S, 2));
        EXPECT_TRUE (pixelIs (marked, x, 312, isRetuned ? over (over (S, F, 26), F, 178) : S, 3));
        EXPECT_TRUE (pixelIs (marked, x, 311, isRetuned ? over (S, F, 26) : S, 2));

        // The gap beside each bar stays clear.
        EXPECT_TRUE (pixelIs (marked, bars[band].getRight(), 106, S, 1));
    }

    // A held note's frequency is what its band's mark reads.
    retuned[0] = 440.0f;
    const auto heldA4 = inputsFor (true, shiftOff, retuned);
    EXPECT_EQ (frequencyMarks (heldA4)[0].text, "440");
    EXPECT_TRUE (areasMatch (painted (heldA4), textAlone ("440", frequencyMarks (heldA4)[0].box, 13.0f, juce::Justification::centred),
                             clearOfScale (frequencyMarks (heldA4)[0].box)));
    retuned[0] = 0.0f;

    // No marks without MIDI mode or without the keyboard.
    const auto unmarked = painted (inputsFor (true, shiftOff, {}));
    EXPECT_TRUE (imagesMatch (painted (inputsFor (true, shiftOff, retuned, false)), unmarked, 0));

    auto notMidi = inputsFor (false, shiftOff, retuned);
    notMidi.keyboardShown = true;
    EXPECT_TRUE (imagesMatch (painted (notMidi), painted (inputsFor (false)), 0));
}

TEST (WindowPainting, SectionHeadersAndSeparators)
{
    const auto image = painted (inputsFor (false));
    std::map<juce::String, int> titleWidths;

    for (const auto& header : sectionHeaders)
    {
        SCOPED_TRACE (header.title);
        const auto box = header.box();

        // A foreground bar clear of its title, background beside it.
        EXPECT_TRUE (pixelIs (image, box.getX() + 3, box.getCentreY(), F, 1));
        EXPECT_TRUE (pixelIs (image, box.getRight() - 3, box.getY(), F, 1));
        EXPECT_TRUE (pixelIs (image, box.getX() + 5, box.getBottom() - 1, F, 1));
        EXPECT_TRUE (pixelIs (image, box.getX() - 1, box.getCentreY(), B, 1));
        EXPECT_TRUE (pixelIs (image, box.getRight(), box.getCentreY(), B, 1));
        EXPECT_TRUE (pixelIs (image, box.getCentreX(), box.getY() - 1, B, 1));
        EXPECT_TRUE (pixelIs (image, box.getCentreX(), box.getBottom(), B, 1));

        // The radius-1 corners are not square.
        EXPECT_FALSE (coloursMatch (image.getPixelAt (box.getX(), box.getY()), F, 8));

        // The title in the secondary colour, centred; longer titles more ink.
        const auto title = inkIn (image, box.reduced (2), F);
        ASSERT_FALSE (title.isEmpty());
        EXPECT_NEAR (title.getCentreX(), box.getCentreX(), 2);
        EXPECT_NEAR (title.getCentreY(), box.getCentreY(), 2);
        EXPECT_GT (countInk (image, S, 24, title), 0);
        titleWidths[header.title] = title.getWidth();
    }

    EXPECT_NEAR (titleWidths["MASTER"], titleWidths["FILTER"], 4);
    EXPECT_GT (titleWidths["FILTER"], titleWidths["TRIP"]);
    EXPECT_GT (titleWidths["TRIP"], titleWidths["PAN"]);

    // Separators: one pixel wide, 102 high, alpha 97.
    for (int x : sectionSeparatorXs)
    {
        SCOPED_TRACE (x);

        for (int y : { 397, 420, 498 })
            EXPECT_TRUE (pixelIs (image, x, y, over (B, F, 97), 2));

        EXPECT_TRUE (pixelIs (image, x, 396, B, 1));
        EXPECT_TRUE (pixelIs (image, x, 499, B, 1));
        EXPECT_TRUE (pixelIs (image, x - 1, 450, B, 1));
        EXPECT_TRUE (pixelIs (image, x + 1, 450, B, 1));
    }
}

TEST (WindowPainting, APaletteChangeRepaintsEveryColour)
{
    auto inputs = inputsFor (false);
    inputs.colours = plainPaletteColours (1);   // "GREEN"
    const auto& c = inputs.colours;
    const auto image = painted (inputs);

    EXPECT_TRUE (pixelIs (image, 5, 5, c.background, 1));
    EXPECT_TRUE (pixelIs (image, 300, 107, c.secondary, 1));
    EXPECT_TRUE (pixelIs (image, 26, 404, c.foreground, 1));
    EXPECT_TRUE (pixelIs (image, 244, 450, over (c.background, c.foreground, 97), 2));
    EXPECT_TRUE (pixelIs (image, 480, 55, over (c.background, c.foreground, 140, 0.5), 3));
    EXPECT_GT (countInk (image, c.background, 24, frequencyMarks (inputs)[0].box), 5);
}

// Frequencies no band can have leave the strip empty; the rest is painted as always.
TEST (WindowPainting, UnusableFrequenciesDrawNoMarks)
{
    const auto normal = painted (inputsFor (false));

    for (float hz : { nan, inf, -inf, -1.0f, 1.0e30f, std::numeric_limits<float>::max(), 100000.0f })
    {
        SCOPED_TRACE (hz);
        auto inputs = inputsFor (false);
        inputs.bandFrequencies.fill (hz);
        const auto image = painted (inputs);

        for (const auto& mark : frequencyMarks (inputs))
            EXPECT_EQ (countInk (image, B, 24, clearOfScale (mark.box)), 0);

        EXPECT_TRUE (areasMatch (image, normal, { 0, 0, W, 370 }));
        EXPECT_TRUE (areasMatch (image, normal, { 0, 385, W, H - 385 }));
    }
}

// Bars that no layout gives (empty, far away, huge) paint without a fault.
TEST (WindowPainting, UnusualBarsDoNotBreakThePaint)
{
    const juce::Rectangle<int> odd[] = {
        {}, { 0, 0, -5, -5 }, { std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 16, 266 },
        { std::numeric_limits<int>::min(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
          std::numeric_limits<int>::max() },
        { 49, 102, 16, std::numeric_limits<int>::max() },
    };

    for (const auto& bar : odd)
    {
        auto inputs = inputsFor (true);
        inputs.bars.fill (bar);
        inputs.retunedFrequencies.fill (440.0f);
        const auto image = painted (inputs);
        EXPECT_TRUE (pixelIs (image, 2, 2, B, 1));
    }
}

//==============================================================================
struct WindowPaintingOverlay : ::testing::Test
{
    const juce::Colour green { 0xff65e35e };

    juce::Image base() const
    {
        return paintToImage (W, H, [] (juce::Graphics& g) { paintWindow (g, inputsFor (false)); });
    }

    juce::Image overChildren (juce::Image& cache, bool crtOn, float position, int width = W, int height = H) const
    {
        auto image = base();
        juce::Graphics g (image);
        paintWindowOverChildren (g, cache, crtOn, position, green, width, height);
        return image;
    }
};

TEST_F (WindowPaintingOverlay, OffDrawsNothing)
{
    juce::Image cache;
    EXPECT_TRUE (imagesMatch (overChildren (cache, false, 200.0f), base(), 0));
    EXPECT_FALSE (cache.isValid());

    // A cache left from before stays as it is.
    auto previous = makeCrtOverlay (W, H, green);
    cache = previous;
    EXPECT_TRUE (imagesMatch (overChildren (cache, false, 200.0f), base(), 0));
    EXPECT_TRUE (cache == previous);
}

TEST_F (WindowPaintingOverlay, OnDrawsTheOverlayAndTheRollBar)
{
    juce::Image cache;
    const auto drawn = overChildren (cache, true, 200.0f);

    ASSERT_TRUE (cache.isValid());
    EXPECT_EQ (cache.getBounds(), juce::Rectangle<int> (0, 0, W, H));
    EXPECT_TRUE (imagesMatch (cache, makeCrtOverlay (W, H, green), 0));

    // The window's painting, the overlay over it at 1:1, the bar over both.
    auto expected = base();
    {
        juce::Graphics g (expected);
        g.drawImageAt (makeCrtOverlay (W, H, green), 0, 0);
        drawCrtRollBar (g, 200.0f, W, green);
    }
    EXPECT_TRUE (imagesMatch (drawn, expected, 0));

    // The bar touches only its 112 rows: the same overlay with the bar far
    // off matches everywhere else, and differs within.
    const auto barOff = overChildren (cache, true, -1000.0f);
    EXPECT_TRUE (areasMatch (drawn, barOff, { 0, 0, W, 144 }));
    EXPECT_TRUE (areasMatch (drawn, barOff, { 0, 256, W, H - 256 }));
    EXPECT_FALSE (areasMatch (drawn, barOff, { 0, 180, W, 40 }));
    EXPECT_FALSE (imagesMatch (barOff, base(), 4));
}

TEST_F (WindowPaintingOverlay, TheCacheIsMadeOnceAndRemadeForANewSize)
{
    juce::Image cache;
    overChildren (cache, true, 100.0f);
    const auto first = cache;

    overChildren (cache, true, 300.0f);
    EXPECT_TRUE (cache == first);

    // A cache of the right size is drawn as it is: the window drops it when
    // the palette changes.
    juce::Image marker (juce::Image::ARGB, W, H, true);
    marker.setPixelAt (480, 300, juce::Colours::red);
    cache = marker;
    const auto drawn = overChildren (cache, true, -1000.0f);
    EXPECT_TRUE (cache == marker);
    EXPECT_TRUE (pixelIs (drawn, 480, 300, juce::Colours::red, 0));

    // Another size: remade.
    overChildren (cache, true, 100.0f, 480, 265);
    EXPECT_FALSE (cache == marker);
    EXPECT_EQ (cache.getBounds(), juce::Rectangle<int> (0, 0, 480, 265));
    EXPECT_TRUE (imagesMatch (cache, makeCrtOverlay (480, 265, green), 0));

    const auto small = cache;
    overChildren (cache, true, 100.0f, 480, 265);
    EXPECT_TRUE (cache == small);
}

// Windows of the same size and colour share one overlay (64 editors open hold
// one, not 64); it goes when the last window holding it lets go, and each
// window's own colour or size still gets its own.
TEST_F (WindowPaintingOverlay, WindowsOfOneSizeAndColourShareOneOverlayWhileTheyHoldIt)
{
    ASSERT_EQ (sharedCrtOverlayCount(), 0);

    juce::Image first, second, red, small;
    overChildren (first, true, 100.0f);
    overChildren (second, true, 200.0f);
    EXPECT_TRUE (first == second) << "one picture, not two";
    EXPECT_EQ (sharedCrtOverlayCount(), 1);
    EXPECT_TRUE (imagesMatch (first, makeCrtOverlay (W, H, green), 0));

    {
        auto image = base();
        juce::Graphics g (image);
        paintWindowOverChildren (g, red, true, 100.0f, juce::Colours::red, W, H);
    }

    overChildren (small, true, 100.0f, 480, 265);
    EXPECT_FALSE (red == first);
    EXPECT_FALSE (small == first);
    EXPECT_TRUE (imagesMatch (red, makeCrtOverlay (W, H, juce::Colours::red), 0));
    EXPECT_EQ (sharedCrtOverlayCount(), 3);

    releaseCrtOverlay (first);
    EXPECT_FALSE (first.isValid());
    EXPECT_EQ (sharedCrtOverlayCount(), 3) << "the second window still holds it";
    EXPECT_TRUE (imagesMatch (second, makeCrtOverlay (W, H, green), 0));

    releaseCrtOverlay (second);
    releaseCrtOverlay (red);
    releaseCrtOverlay (small);
    EXPECT_EQ (sharedCrtOverlayCount(), 0) << "no window holds one";
}

TEST_F (WindowPaintingOverlay, AnEmptyClipDrawsNoOverlay)
{
    juce::Image cache;
    auto image = base();
    {
        juce::Graphics g (image);
        g.reduceClipRegion (juce::Rectangle<int>());
        ASSERT_TRUE (g.isClipEmpty());
        paintWindowOverChildren (g, cache, true, 200.0f, green, W, H);
    }

    EXPECT_TRUE (imagesMatch (image, base(), 0));
    EXPECT_TRUE (cache.isValid());   // made all the same, for the next paint
}

// The overlay is opaque to what the context was left with: a translucent
// colour from before does not fade it.
TEST_F (WindowPaintingOverlay, ALeftOverColourDoesNotFadeTheOverlay)
{
    juce::Image cache;
    auto image = base();
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        paintWindowOverChildren (g, cache, true, -1000.0f, green, W, H);
    }

    EXPECT_TRUE (imagesMatch (image, overChildren (cache, true, -1000.0f), 0));
}

TEST_F (WindowPaintingOverlay, UnusablePositionsAndSizes)
{
    juce::Image cache;
    const auto barOff = overChildren (cache, true, -1000.0f);

    for (float position : { nan, inf, -inf, 1.0e30f, -1.0e30f, std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::lowest(), 1.0e7f, -1.0e7f })
        EXPECT_TRUE (imagesMatch (overChildren (cache, true, position), barOff, 0)) << position;

    // Sizes that give no overlay leave the cache empty and the window's painting alone.
    for (auto [width, height] : { std::pair { 0, 0 }, { -960, 530 }, { 960, -1 }, { crtOverlayMaxSide + 1, 530 },
                                  { std::numeric_limits<int>::max(), std::numeric_limits<int>::max() } })
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));
        juce::Image none;
        const auto drawn = overChildren (none, true, -1000.0f, width, height);
        EXPECT_FALSE (none.isValid());
        EXPECT_TRUE (imagesMatch (drawn, base(), 0));
    }
}
}
