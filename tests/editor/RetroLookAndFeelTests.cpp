/*
 * Tests RetroLookAndFeel's band bars, palette, fonts and button colours. The static bar helpers
 * (halfSegmentsForLevel, segmentLeft, fullSegment, halfSegment, levelSegments, peakLine, barLevel,
 * withAlphaOf) are checked with worked numbers on a 266-pixel bar. The same numbers are then
 * checked pixel by pixel through drawLinearSlider, using BandBar, which sets up a vertical slider
 * on the look with its properties and draws it onto a transparent image so alphas can be read
 * directly. Button tests paint a real TextButton inside a parent, so enabled, toggled and pressed
 * states reach the look through the component.
 */
#include "editor/PixelFont.h"
#include "editor/RetroLookAndFeel.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// In a namespace of its own: the test programs are unity builds.
namespace kelvane::retro_look_tests
{
using namespace kelvane::testing;

namespace
{
    // NaN and the infinities feed every clamping rule below: each helper is expected to map NaN to
    // its empty or zero result and the infinities to the ends of its range.
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();

    // The bar most cases use. At 266 pixels tall the 25 slots come out at 10.64 pixels each, and
    // at 20 wide the 12-pixel segments start at x 4.
    const juce::Rectangle<int> tallBar { 0, 0, 20, 266 };

    ::testing::AssertionResult rectIs (juce::Rectangle<float> actual, float x, float y, float width, float height)
    {
        // Each edge is compared to within a thousandth of a pixel, because the geometry works in
        // fractional slots like 10.64 and exact float equality would fail on rounding.
        const float tolerance = 1.0e-3f;

        if (std::abs (actual.getX() - x) <= tolerance && std::abs (actual.getY() - y) <= tolerance
            && std::abs (actual.getWidth() - width) <= tolerance && std::abs (actual.getHeight() - height) <= tolerance)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "rectangle " << actual.toString() << ", expected "
                                             << x << " " << y << " " << width << " " << height;
    }

    ::testing::AssertionResult alphaIs (const juce::Image& image, int x, int y, int expected, int tolerance = 0)
    {
        // Reads one pixel's alpha; the tolerance absorbs antialiasing where a shape's edge crosses
        // that pixel.
        const int alpha = image.getPixelAt (x, y).getAlpha();

        if (std::abs (alpha - expected) <= tolerance)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "alpha at (" << x << ", " << y << ") is " << alpha << ", expected " << expected;
    }

    // What the renderer makes of one alpha laid over another in the same colour.
    int overlaidAlpha (int below, int above)
    {
        // Both fills go onto a one-pixel transparent image, so the result is the renderer's own
        // compositing and rounding rather than a formula; over an alpha of 0 the upper alpha comes
        // back unchanged, as the check after AlphasOfTheLevel's loop confirms.
        auto image = paintToImage (1, 1, [&] (juce::Graphics& g)
                                   {
                                       g.setColour (juce::Colours::white.withAlpha ((juce::uint8) below));
                                       g.fillRect (0, 0, 1, 1);
                                       g.setColour (juce::Colours::white.withAlpha ((juce::uint8) above));
                                       g.fillRect (0, 0, 1, 1);
                                   });
        return image.getPixelAt (0, 0).getAlpha();
    }

    // The slider properties a BandBar can carry. A ghost or ghostPeak of -1 means leave the
    // property unset, so NaN, zero and negative values can still be tested as values that are set.
    struct BarProperties
    {
        bool ringModSelected = false;
        bool dimmed = false;
        double ghost = -1.0;
        double ghostPeak = -1.0;
    };

    // A band bar as the window makes one, its properties set.
    struct BandBar
    {
        // Sets the slider up as vertical, with no text box and a range of 0 to 1. Each flag or
        // ghost value is written into the slider's properties only when the case asks for it, so
        // absent properties really are absent.
        explicit BandBar (RetroLookAndFeel& lookAndFeel, BarProperties properties = {}, juce::Rectangle<int> bounds = tallBar)
        {
            slider.setSliderStyle (juce::Slider::LinearVertical);
            slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            slider.setRange (0.0, 1.0);
            slider.setLookAndFeel (&lookAndFeel);
            slider.setBounds (bounds);

            auto& props = slider.getProperties();

            if (properties.ringModSelected)
                props.set (RetroLookAndFeel::ringModSelectedProperty, true);
            if (properties.dimmed)
                props.set (RetroLookAndFeel::panBandDimmedProperty, true);
            if (properties.ghost != -1.0)
                props.set (RetroLookAndFeel::analysisGhostValueProperty, properties.ghost);
            if (properties.ghostPeak != -1.0)
                props.set (RetroLookAndFeel::analysisGhostPeakValueProperty, properties.ghostPeak);
        }

        // Clears the look before the slider is destroyed, the same pairing every test here keeps
        // after setLookAndFeel.
        ~BandBar() { slider.setLookAndFeel (nullptr); }

        // The bar drawn by the look directly, at a level, on a transparent image.
        juce::Image draw (double level, juce::Rectangle<int> area = tallBar, int imageWidth = 20, int imageHeight = 266)
        {
            return paintToImage (imageWidth, imageHeight, [&] (juce::Graphics& g)
                                 {
                                     // Turns the level into a slider position with the bottom as
                                     // minimum and the top as maximum. On tallBar, level 0.5 gives
                                     // 266 - 0.5 x 266 = 133.
                                     const auto position = (float) ((double) area.getBottom() - level * (double) area.getHeight());
                                     // drawLinearSlider is called directly so that the area can
                                     // differ from the slider's bounds, which the offset, narrow
                                     // and empty-bar tests need.
                                     slider.getLookAndFeel().drawLinearSlider (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                                                               position, (float) area.getBottom(), (float) area.getY(),
                                                                               juce::Slider::LinearVertical, slider);
                                 });
        }

        juce::Slider slider;
    };

    // Rows of the segment interiors in a 266-high bar: slot 24 spans
    // 256.86 .. 264.5, the half segment of slot 12 133.0 .. 136.82.
    constexpr int bottomSlotRow = 260;
    constexpr int halfSlot12Row = 135;
    // Slot 11 spans 118.54 .. 126.18. At level 0.5 it stays dark, since only slots 24 to 13 and
    // half of slot 12 light.
    constexpr int slot11Row = 122;
    // Row 255 lies between slot 23's segment, which ends at 253.86, and slot 24's, which starts at
    // 256.86.
    constexpr int gapRow = 255;
    // Column 10 is inside the segment columns 4 .. 15 of a 20-wide bar.
    constexpr int barColumn = 10;
}

//==============================================================================
TEST (RoundToInt, TiesGoToTheEvenInteger)
{
    // The half-segment rule relies on this: JUCE rounds on the FPU.
    EXPECT_EQ (juce::roundToInt (0.5), 0);
    EXPECT_EQ (juce::roundToInt (1.5), 2);
    // Because 2.5 goes to 2 and not 3, a level of 0.05 lights one full segment rather than one and
    // a half.
    EXPECT_EQ (juce::roundToInt (2.5), 2);
    EXPECT_EQ (juce::roundToInt (3.5), 4);
    EXPECT_EQ (juce::roundToInt (0.5f), 0);
    EXPECT_EQ (juce::roundToInt (2.5f), 2);
}

// halfSegmentsForLevel counts lit half segments as level x 50, rounded with ties to even and
// clamped to 0 .. 50, and NaN gives 0. So 0.5 gives 25, and 0.011 gives 0.55, which rounds to 1.
TEST (BandBarRules, HalfSegmentsOfALevel)
{
    const struct
    {
        double level;
        int halves;
    } cases[] = {
        { 0.5, 25 },       // 12 full and one half
        { 0.01, 0 },       // 0.5 ties to 0
        { 0.011, 1 },
        { 0.03, 2 },       // 1.5 ties to 2: one full
        { 0.05, 2 },       // 2.5 ties to 2
        { 0.07, 4 },       // 3.5 ties to 4
        { 0.0, 0 },
        { 1.0, 50 },
        { 0.999, 50 },
        { 1.5, 50 },
        { 1.0e300, 50 },
        { infinity, 50 },
        { -0.2, 0 },
        { -1.0e300, 0 },
        { -infinity, 0 },
        { notANumber, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        EXPECT_EQ (RetroLookAndFeel::halfSegmentsForLevel (c.level), c.halves);
    }
}

TEST (BandBarRules, SegmentGeometryOfA266PixelBar)
{
    // Each slot 10.64 pixels, each segment 7.64.
    EXPECT_EQ (RetroLookAndFeel::segmentLeft (0, 20), 4);
    // segmentLeft centres the 12-pixel segment on the bar as x + (width - 12) / 2 in integers.
    // Width 21 gives 100 + 4 = 104, and width 5 gives 100 + (-7 / 2) = 97.
    EXPECT_EQ (RetroLookAndFeel::segmentLeft (100, 21), 104);
    EXPECT_EQ (RetroLookAndFeel::segmentLeft (100, 12), 100);
    EXPECT_EQ (RetroLookAndFeel::segmentLeft (100, 11), 100);   // integer division truncates
    EXPECT_EQ (RetroLookAndFeel::segmentLeft (100, 5), 97);

    // A slot is height / 25 and its segment 3 pixels shorter. Slot i's full segment starts at y +
    // 1.5 + i x 10.64, so slot 24 starts at 1.5 + 255.36 = 256.86 and ends at 264.5.
    EXPECT_TRUE (rectIs (RetroLookAndFeel::fullSegment (tallBar, 24), 4.0f, 256.86f, 12.0f, 7.64f));
    // The half segment is the lower half of the full one: 256.86 + 3.82 = 260.68, and it ends at
    // 264.5 like the full segment.
    EXPECT_TRUE (rectIs (RetroLookAndFeel::halfSegment (tallBar, 24), 4.0f, 260.68f, 12.0f, 3.82f));
    EXPECT_TRUE (rectIs (RetroLookAndFeel::fullSegment (tallBar, 0), 4.0f, 1.5f, 12.0f, 7.64f));
    EXPECT_TRUE (rectIs (RetroLookAndFeel::fullSegment (tallBar, 12), 4.0f, 129.18f, 12.0f, 7.64f));
    EXPECT_TRUE (rectIs (RetroLookAndFeel::halfSegment (tallBar, 12), 4.0f, 133.0f, 12.0f, 3.82f));

    // The bar's own place moves every segment with it.
    EXPECT_TRUE (rectIs (RetroLookAndFeel::fullSegment ({ 30, 20, 21, 266 }, 24), 34.0f, 276.86f, 12.0f, 7.64f));
}

TEST (BandBarRules, TooShortABarHasNoSegments)
{
    // 75 / 25 - 3 = 0: nothing; 76 leaves a sliver.
    EXPECT_TRUE (RetroLookAndFeel::fullSegment ({ 0, 0, 20, 75 }, 24).isEmpty());
    EXPECT_TRUE (RetroLookAndFeel::halfSegment ({ 0, 0, 20, 75 }, 24).isEmpty());
    EXPECT_TRUE (RetroLookAndFeel::levelSegments ({ 0, 0, 20, 75 }, 1.0).empty());
    // levelSegments returns nothing for a zero or negative height, as it does for a bar too short
    // for segments, even at full level.
    EXPECT_TRUE (RetroLookAndFeel::levelSegments ({ 0, 0, 20, 0 }, 1.0).empty());
    EXPECT_TRUE (RetroLookAndFeel::levelSegments ({ 0, 0, 20, -40 }, 1.0).empty());
    // 76 / 25 = 3.04 leaves a 0.04-pixel segment, at 1.5 + 24 x 3.04 = 74.46.
    EXPECT_TRUE (rectIs (RetroLookAndFeel::fullSegment ({ 0, 0, 20, 76 }, 24), 4.0f, 74.46f, 12.0f, 0.04f));
}

TEST (BandBarRules, SegmentsALevelDraws)
{
    const auto half = RetroLookAndFeel::levelSegments (tallBar, 0.5);
    // Level 0.5 gives 25 halves: 12 full segments ordered from slot 24 at the bottom up to slot
    // 13, then the half of slot 12 last.
    ASSERT_EQ (half.size(), 13u);

    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (half[(size_t) i], RetroLookAndFeel::fullSegment (tallBar, 24 - i)) << i;

    EXPECT_EQ (half.back(), RetroLookAndFeel::halfSegment (tallBar, 12));

    // 0.01 x 50 = 0.5, which ties to 0, so no segment at all.
    EXPECT_TRUE (RetroLookAndFeel::levelSegments (tallBar, 0.01).empty());

    // 0.55 rounds to 1, giving a lone half segment in the lower half of slot 24.
    const auto oneHalf = RetroLookAndFeel::levelSegments (tallBar, 0.011);
    ASSERT_EQ (oneHalf.size(), 1u);
    EXPECT_TRUE (rectIs (oneHalf[0], 4.0f, 260.68f, 12.0f, 3.82f));

    // 1.5 ties to 2, giving one full segment and not a full one plus a half.
    const auto oneFull = RetroLookAndFeel::levelSegments (tallBar, 0.03);
    ASSERT_EQ (oneFull.size(), 1u);
    EXPECT_TRUE (rectIs (oneFull[0], 4.0f, 256.86f, 12.0f, 7.64f));

    const auto full = RetroLookAndFeel::levelSegments (tallBar, 1.0);
    ASSERT_EQ (full.size(), 25u);
    // At full level the last entry is slot 0's full segment at the top.
    EXPECT_TRUE (rectIs (full.back(), 4.0f, 1.5f, 12.0f, 7.64f));

    EXPECT_EQ (RetroLookAndFeel::levelSegments (tallBar, 1.0e300).size(), 25u);
    EXPECT_TRUE (RetroLookAndFeel::levelSegments (tallBar, notANumber).empty());
    EXPECT_TRUE (RetroLookAndFeel::levelSegments (tallBar, -3.0).empty());
}

TEST (BandBarRules, PeakLine)
{
    // The next double above one pixel's share of the bar, which is the smallest peak here that
    // draws a line.
    const double justAboveOneStep = std::nextafter (1.0 / 266.0, 1.0);

    // A peak of exactly one pixel's share draws nothing. So do zero, negative and NaN peaks, and
    // so does a bar with no height.
    EXPECT_TRUE (RetroLookAndFeel::peakLine (tallBar, 1.0 / 266.0).isEmpty());
    EXPECT_TRUE (RetroLookAndFeel::peakLine (tallBar, 0.0).isEmpty());
    EXPECT_TRUE (RetroLookAndFeel::peakLine (tallBar, -1.0).isEmpty());
    EXPECT_TRUE (RetroLookAndFeel::peakLine (tallBar, notANumber).isEmpty());
    EXPECT_TRUE (RetroLookAndFeel::peakLine ({ 0, 0, 20, 0 }, 0.5).isEmpty());

    // Y = (1 - p) x H + y - 1, within y .. y + H - 2.
    EXPECT_TRUE (rectIs (RetroLookAndFeel::peakLine (tallBar, justAboveOneStep), 4.0f, 264.0f, 12.0f, 2.0f));
    // 0.5 x 266 + 0 - 1 = 132.
    EXPECT_TRUE (rectIs (RetroLookAndFeel::peakLine (tallBar, 0.5), 4.0f, 132.0f, 12.0f, 2.0f));
    // 0 x 266 + 0 - 1 = -1, which is clamped up to the bar's top at 0. Huge and infinite peaks
    // clamp the same way.
    EXPECT_TRUE (rectIs (RetroLookAndFeel::peakLine (tallBar, 1.0), 4.0f, 0.0f, 12.0f, 2.0f));
    EXPECT_TRUE (rectIs (RetroLookAndFeel::peakLine (tallBar, 1.0e300), 4.0f, 0.0f, 12.0f, 2.0f));
    EXPECT_TRUE (rectIs (RetroLookAndFeel::peakLine (tallBar, infinity), 4.0f, 0.0f, 12.0f, 2.0f));
    // The bar's y of 20 shifts the line to 133 + 20 - 1 = 152, and its x to segmentLeft (30, 21) =
    // 34.
    EXPECT_TRUE (rectIs (RetroLookAndFeel::peakLine ({ 30, 20, 21, 266 }, 0.5), 34.0f, 152.0f, 12.0f, 2.0f));
}

TEST (BandBarRules, BarLevelAndAlpha)
{
    const juce::Rectangle<int> bar { 0, 10, 20, 266 };
    // barLevel inverts a slider position as (bottom - position) / height, clamped to 0 .. 1; NaN
    // and a zero-height bar give 0. Here the bottom is 276, so position 143 gives 133 / 266 = 0.5.
    EXPECT_DOUBLE_EQ (RetroLookAndFeel::barLevel (bar, 10.0f), 1.0);
    EXPECT_DOUBLE_EQ (RetroLookAndFeel::barLevel (bar, 276.0f), 0.0);
    EXPECT_DOUBLE_EQ (RetroLookAndFeel::barLevel (bar, 143.0f), 0.5);
    EXPECT_DOUBLE_EQ (RetroLookAndFeel::barLevel (bar, -500.0f), 1.0);
    EXPECT_DOUBLE_EQ (RetroLookAndFeel::barLevel (bar, 1.0e30f), 0.0);
    EXPECT_DOUBLE_EQ (RetroLookAndFeel::barLevel (bar, std::numeric_limits<float>::quiet_NaN()), 0.0);
    EXPECT_DOUBLE_EQ (RetroLookAndFeel::barLevel ({ 0, 0, 20, 0 }, 0.0f), 0.0);

    // These bytes recur as the alphas the drawing tests expect: 0.12 gives 31, 0.42 gives 107,
    // 0.18 gives 46, 0.55 gives 140 and 0.9 gives 230, and several of the products with 0.6 appear
    // there too.
    const struct
    {
        double alpha;
        int byte;
    } alphas[] = { { 0.42, 107 }, { 0.42 * 0.6, 64 }, { 0.18, 46 }, { 0.55, 140 }, { 0.12, 31 }, { 0.9, 230 },   // 0.9 x 255 is 229.5 in double precision: a tie, to 230
                   { 0.9 * 0.6, 138 },
                   { 1.0, 255 }, { 0.6, 153 }, { 2.0, 255 }, { -1.0, 0 }, { notANumber, 0 } };

    for (auto& a : alphas)
    {
        SCOPED_TRACE (a.alpha);
        // withAlphaOf replaces only the alpha, with alpha x 255 rounded and clamped and NaN giving
        // 0. The withAlpha check below proves the RGB is untouched by restoring the original
        // colour exactly.
        const auto colour = RetroLookAndFeel::withAlphaOf (juce::Colour (0x803dc437), a.alpha);
        EXPECT_EQ (colour.getAlpha(), a.byte);
        EXPECT_EQ (colour.withAlpha ((juce::uint8) 0x80), juce::Colour (0x803dc437));
    }
}

//==============================================================================
TEST (RetroLookAndFeel, PaletteColoursFillTheColourTable)
{
    // A fresh look starts with white as foreground and black as secondary in every listed id;
    // setPaletteColours then moves all of them together.
    RetroLookAndFeel lookAndFeel;
    const juce::Colour white (0xffffffff), black (0xff000000);
    const juce::Colour f (0xff3dc437), s (0xff091808);

    // The framework's ids, as numbers: they must be the ones JUCE draws with.
    const struct
    {
        int id;
        bool foreground;
    } table[] = {
        { 0x1001300, true }, { 0x1001310, false }, { 0x1000100, false }, { 0x1000101, true }, { 0x1000102, true },
        { 0x1000103, false }, { 0x1000700, false }, { 0x1000600, true }, { 0x1000900, true }, { 0x1000800, false },
    };

    for (auto& row : table)
    {
        SCOPED_TRACE (juce::String::toHexString (row.id));
        EXPECT_EQ (lookAndFeel.findColour (row.id), row.foreground ? white : black);
    }

    lookAndFeel.setPaletteColours (f, s);

    for (auto& row : table)
    {
        SCOPED_TRACE (juce::String::toHexString (row.id));
        EXPECT_EQ (lookAndFeel.findColour (row.id), row.foreground ? f : s);
    }

    // These checks tie three of the table's raw numbers to JUCE's named ids.
    EXPECT_EQ ((int) juce::Slider::thumbColourId, 0x1001300);
    EXPECT_EQ ((int) juce::TextButton::buttonOnColourId, 0x1000101);
    EXPECT_EQ ((int) juce::PopupMenu::highlightedTextColourId, 0x1000800);
}

TEST (RetroLookAndFeel, DefaultFontsAreThePixelFace)
{
    RetroLookAndFeel lookAndFeel;
    const auto face = pixelTypeface();

    // Both the plain default font and a font naming the pixel face resolve to the same typeface
    // object.
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (14.0f)), face);
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (face->getName(), face->getStyle(), 14.0f)), face);

    const auto menuFont = lookAndFeel.getPopupMenuFont();
    EXPECT_EQ (menuFont.getTypefacePtr(), face);
    // The popup menu font is the pixel face at 17 pixels.
    EXPECT_FLOAT_EQ (menuFont.getHeight(), 17.0f);

    juce::Slider slider;
    EXPECT_EQ (lookAndFeel.getSliderThumbRadius (slider), 0);
}

//==============================================================================
TEST (RetroLookAndFeel, TextButtonFonts)
{
    RetroLookAndFeel lookAndFeel;

    // The listed texts and ids get 10-pixel type, and every other case gets 13. Near misses in
    // case, a trailing space or a lower-case id also fall back to 13, so both text and id are
    // matched exactly.
    const struct
    {
        const char* text;
        const char* id;
        float height;
    } cases[] = {
        { "SHIFT", "", 10.0f },
        { "ON", "", 10.0f },
        { "OFF", "", 10.0f },
        { "PHASE", "", 10.0f },
        { "SYNC", "", 10.0f },
        { "-1 ST", "", 10.0f },
        { "+1 ST", "", 10.0f },
        { "24 dB/OCT", "", 10.0f },
        { "dB/OCT", "", 10.0f },
        { "RANDOM", "", 13.0f },
        { "RANDOM", "ringModAction", 10.0f },
        { "CLEAR", "ringModAction", 10.0f },
        { "PURPLE", "palette", 10.0f },
        { "MADE WITH QUENNICK", "quennick", 10.0f },
        { "FLIP", "", 13.0f },
        { "shift", "", 13.0f },       // the texts are matched exactly
        { "SHIFT ", "", 13.0f },
        { "24 db/oct", "", 13.0f },
        { "RANDOM", "ringmodaction", 13.0f },
        { "", "", 13.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + " / " + c.id);
        juce::TextButton button (c.text);
        button.setComponentID (c.id);

        // The button height passed in has no effect: 5, 24 and 100 give the same size, always in
        // the pixel face and never bold.
        for (int buttonHeight : { 5, 24, 100 })
        {
            const auto font = lookAndFeel.getTextButtonFont (button, buttonHeight);
            EXPECT_FLOAT_EQ (font.getHeight(), c.height);
            EXPECT_EQ (font.getTypefacePtr(), pixelTypeface());
            EXPECT_FALSE (font.isBold());
        }
    }
}

namespace
{
    const juce::Colour foreground (0xff3dc437);
    const juce::Colour secondary (0xff091808);

    // One button state to paint and the colours it should show. "on" means the fill takes the
    // foreground colour and the text the secondary one.
    struct ButtonCase
    {
        const char* name;
        bool toggled = false;
        bool down = false;
        const char* id = "";
        bool easterEgg = false;
        bool on = false;   // expected: background F and text S
    };

    // Paints a button reading "FLIP" whatever the case's name, inside a parent so a disabled
    // parent can disable it. The easter-egg property is written on every button, false included,
    // so merely having it cannot turn a button on.
    juce::Image paintButton (RetroLookAndFeel& lookAndFeel, const ButtonCase& c, bool enabled = true, bool parentEnabled = true)
    {
        juce::Component parent;
        parent.setBounds (0, 0, 80, 24);
        juce::TextButton button ("FLIP");
        button.setLookAndFeel (&lookAndFeel);
        button.setComponentID (c.id);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.getProperties().set (RetroLookAndFeel::quennickEasterEggActiveProperty, c.easterEgg);
        button.setBounds (0, 0, 80, 24);
        button.setEnabled (enabled);
        parent.addAndMakeVisible (button);
        parent.setEnabled (parentEnabled);

        // setState forces the pressed look without any mouse input.
        if (c.down)
            button.setState (juce::Button::buttonDown);

        auto image = paintToImage (button, 1.0f, juce::Colours::black);
        button.setLookAndFeel (nullptr);
        return image;
    }

    // The inkiest pixel of the text inside the outline, as far from the
    // background as any.
    juce::Point<int> inkiestPixel (const juce::Image& image, juce::Colour background)
    {
        juce::Point<int> best;
        int bestDistance = -1;

        // The scan starts 3 pixels in on every side so the outline at the edge never counts as
        // text. Ties keep the first pixel in row order, because the comparison is strict.
        for (int y = 3; y < image.getHeight() - 3; ++y)
            for (int x = 3; x < image.getWidth() - 3; ++x)
            {
                const auto p = image.getPixelAt (x, y);
                const int distance = std::abs (p.getRed() - background.getRed()) + std::abs (p.getGreen() - background.getGreen())
                                   + std::abs (p.getBlue() - background.getBlue());

                if (distance > bestDistance)
                {
                    bestDistance = distance;
                    best = { x, y };
                }
            }

        return best;
    }
}

TEST (RetroLookAndFeel, ButtonBackgroundAndTextColours)
{
    RetroLookAndFeel lookAndFeel;
    lookAndFeel.setPaletteColours (foreground, secondary);

    // The quennick button follows its easter-egg property rather than being pressed: pressed with
    // the property off it stays off, though toggling still turns it on. On any other button the
    // property is ignored and pressing works.
    const ButtonCase cases[] = {
        { "off" },
        { "toggled", true, false, "", false, true },
        { "pressed", false, true, "", false, true },
        { "toggled and pressed", true, true, "", false, true },
        { "easter egg on", false, false, "quennick", true, true },
        { "easter egg off, pressed", false, true, "quennick", false, false },
        { "easter egg off, toggled", true, false, "quennick", false, true },
        { "the property on another button", false, false, "", true, false },
        { "the property on another button, pressed", false, true, "palette", false, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = paintButton (lookAndFeel, c);
        const auto background = c.on ? foreground : secondary;
        const auto text = c.on ? secondary : foreground;

        // Points just inside the outline, at two corners, show the plain fill.
        EXPECT_TRUE (pixelIs (image, 3, 3, background, 0));
        EXPECT_TRUE (pixelIs (image, 76, 20, background, 0));

        // The outline, in text-when-off, half over the fill at x 1.
        EXPECT_TRUE (pixelIs (image, 1, 12, background.interpolatedWith (foreground, 0.5f), 8));
        EXPECT_TRUE (pixelIs (image, 40, 1, background.interpolatedWith (foreground, 0.5f), 8));

        // The inkiest pixel of the glyphs must be exactly the text colour, so the text's core is
        // drawn without blending.
        const auto inkiest = inkiestPixel (image, background);
        EXPECT_TRUE (pixelIs (image, inkiest.x, inkiest.y, text, 0));
        EXPECT_GT (countInk (image, background, 24, { 3, 3, 74, 18 }), 20);
    }
}

TEST (RetroLookAndFeel, DisabledButtonTextAtHalfAlpha)
{
    RetroLookAndFeel lookAndFeel;
    lookAndFeel.setPaletteColours (foreground, secondary);

    for (auto& c : { ButtonCase { "off" }, ButtonCase { "toggled", true, false, "", false, true } })
    {
        SCOPED_TRACE (c.name);
        const auto background = c.on ? foreground : secondary;
        const auto text = c.on ? secondary : foreground;
        const auto enabled = paintButton (lookAndFeel, c);
        const auto inkiest = inkiestPixel (enabled, background);
        ASSERT_TRUE (pixelIs (enabled, inkiest.x, inkiest.y, text, 0));

        // 255 x 0.5 = 127.5, which rounds to 128.
        const auto halfInk = background.overlaidWith (text.withAlpha ((juce::uint8) 128));

        // {false, true} disables the button itself. {true, false} disables only the parent, which
        // JUCE also treats as disabling the child.
        for (auto [button, parent] : { std::pair { false, true }, std::pair { true, false } })
        {
            SCOPED_TRACE (button ? "parent disabled" : "button disabled");
            const auto disabled = paintButton (lookAndFeel, c, button, parent);
            // The text is expected at half alpha over the fill, within 2 per channel for rounding.
            EXPECT_TRUE (pixelIs (disabled, inkiest.x, inkiest.y, halfInk, 2));
            EXPECT_TRUE (pixelIs (disabled, 3, 3, background, 0));   // the background keeps its colour
        }
    }
}

TEST (RetroLookAndFeel, AButtonsOwnColoursWin)
{
    RetroLookAndFeel lookAndFeel;
    lookAndFeel.setPaletteColours (foreground, secondary);

    juce::TextButton button ("FLIP");
    button.setLookAndFeel (&lookAndFeel);
    button.setBounds (0, 0, 80, 24);
    // Colours set on the button itself take priority over the palette, for the fill and for the
    // text.
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::blue);

    const auto image = paintToImage (button, 1.0f, juce::Colours::black);
    button.setLookAndFeel (nullptr);

    EXPECT_TRUE (pixelIs (image, 3, 3, juce::Colours::red, 0));
    const auto inkiest = inkiestPixel (image, juce::Colours::red);
    EXPECT_TRUE (pixelIs (image, inkiest.x, inkiest.y, juce::Colours::blue, 0));
}

//==============================================================================
TEST (BandBarDrawing, LevelSegmentsByPixels)
{
    RetroLookAndFeel lookAndFeel;
    BandBar bar (lookAndFeel);
    const auto image = bar.draw (0.5);

    // On the default white colour at level 0.5, pixels are opaque inside segments and transparent
    // between them, above the half segment and outside columns 4 .. 15.
    EXPECT_TRUE (alphaIs (image, barColumn, bottomSlotRow, 255));
    EXPECT_TRUE (alphaIs (image, barColumn, halfSlot12Row, 255));
    EXPECT_TRUE (alphaIs (image, barColumn, 131, 0));        // above the half segment
    EXPECT_TRUE (alphaIs (image, barColumn, slot11Row, 0));
    EXPECT_TRUE (alphaIs (image, barColumn, gapRow, 0));     // between two segments
    EXPECT_TRUE (alphaIs (image, barColumn, 265, 0));        // below the bottom line
    EXPECT_TRUE (alphaIs (image, 4, bottomSlotRow, 255));
    EXPECT_TRUE (alphaIs (image, 15, bottomSlotRow, 255));
    EXPECT_TRUE (alphaIs (image, 3, bottomSlotRow, 0));
    EXPECT_TRUE (alphaIs (image, 16, bottomSlotRow, 0));
    EXPECT_TRUE (pixelIs (image, barColumn, bottomSlotRow, juce::Colours::white, 0));

    // 13 segments of 12 columns: 12 x 7.64 + 3.82 rows of ink.
    EXPECT_NEAR (countInk (image, transparent, 0), 12 * (12 * 7.64 + 3.82), 12 * 2 * 13);

    EXPECT_EQ (countInk (bar.draw (0.0), transparent, 0), 0);
    // At level 1 the top slot, 1.5 .. 9.14, is lit, and row 5 falls inside it.
    EXPECT_TRUE (alphaIs (bar.draw (1.0), barColumn, 5, 255));
}

TEST (BandBarDrawing, LevelsAtTheRoundingEdges)
{
    RetroLookAndFeel lookAndFeel;

    // The ghost's level is a double, so 0.01 is 0.01 here (a slider position
    // is a float); its segments are drawn by the same rule as the bar's own.
    const struct
    {
        double level;
        int lit, unlit;   // rows: lit at 46, unlit empty
    } cases[] = {
        { 0.011, 262, 258 },   // one half segment
        { 0.03, 258, 250 },    // one full segment
    };

    // With the bar's own level at 0, any lit pixel is ghost alpha 46. 0.011 lights the lower half
    // of slot 24, so row 262 is lit and row 258 in its upper half is not; 0.03 lights all of slot
    // 24, so row 258 is lit and row 250 in slot 23 is not.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        BandBar bar (lookAndFeel, { false, false, c.level });
        const auto image = bar.draw (0.0);
        EXPECT_TRUE (alphaIs (image, barColumn, c.lit, 46));
        EXPECT_TRUE (alphaIs (image, barColumn, c.unlit, 0));
    }

    // A ghost of 0.01 ties to zero halves, the same as a bar level.
    BandBar nothing (lookAndFeel, { false, false, 0.01 });
    EXPECT_EQ (countInk (nothing.draw (0.0), transparent, 0), 0);

    // The bar's own level where the slider position is exact: a 200-pixel bar
    // at 198 is 0.01 (nothing), at 194 0.03 (one full segment).
    const juce::Rectangle<int> shortBar { 0, 0, 20, 200 };
    BandBar own (lookAndFeel, {}, shortBar);
    EXPECT_EQ (countInk (own.draw (0.01, shortBar, 20, 200), transparent, 0), 0);
    // On a 200-pixel bar the slots are 8 pixels. 0.03 lights only slot 24, 193.5 .. 198.5, so row
    // 195 is lit and row 187 in slot 23 is not.
    EXPECT_TRUE (alphaIs (own.draw (0.03, shortBar, 20, 200), barColumn, 195, 255));
    EXPECT_TRUE (alphaIs (own.draw (0.03, shortBar, 20, 200), barColumn, 187, 0));
}

TEST (BandBarDrawing, ThePaintedSliderUsesItsWholeHeight)
{
    RetroLookAndFeel lookAndFeel;
    BandBar bar (lookAndFeel);
    bar.slider.setValue (0.5, juce::dontSendNotification);

    // This goes through the slider's own paint. Matching the direct draw over tallBar shows that
    // the look receives the slider's whole bounds as the track.
    const auto painted = paintToImage (bar.slider);
    EXPECT_TRUE (imagesMatch (painted, bar.draw (0.5), 0));
    EXPECT_TRUE (alphaIs (painted, barColumn, halfSlot12Row, 255));
    EXPECT_TRUE (alphaIs (painted, barColumn, slot11Row, 0));
}

TEST (BandBarDrawing, AlphasOfTheLevel)
{
    RetroLookAndFeel lookAndFeel;
    // 31 is withAlphaOf's byte for 0.12. 18 is the dimmed box fill, the same value RingModBox
    // expects.
    const int boxFill = 31, boxFillDimmed = 18;

    const struct
    {
        const char* name;
        BarProperties properties;
        int gap;     // inside the bar, between segments
        int level;
    } cases[] = {
        { "plain", {}, 0, 255 },
        { "dimmed", { false, true }, 0, 153 },
        { "ring mod", { true, false }, boxFill, overlaidAlpha (boxFill, 107) },
        { "ring mod, dimmed", { true, true }, boxFillDimmed, overlaidAlpha (boxFillDimmed, 64) },
    };

    // Dimming takes the level from 255 to 153, which is 0.6 x 255. With the ring-mod box, the gaps
    // show the box fill and the segments show the level's alpha composited over it.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BandBar bar (lookAndFeel, c.properties);
        const auto image = bar.draw (0.5);

        EXPECT_TRUE (alphaIs (image, barColumn, bottomSlotRow, c.level));
        EXPECT_TRUE (alphaIs (image, barColumn, halfSlot12Row, c.level));
        EXPECT_TRUE (alphaIs (image, barColumn, gapRow, c.gap));
        EXPECT_TRUE (alphaIs (image, barColumn, slot11Row, c.gap));
    }

    EXPECT_EQ (overlaidAlpha (0, 107), 107);

    // On a bar narrower than its segments, the segments' ends lie outside
    // the box: there the level's own alpha shows alone.
    for (bool dimmed : { false, true })
    {
        SCOPED_TRACE (dimmed);
        BandBar narrow (lookAndFeel, { true, dimmed });
        // The bar is 4 wide at x 20, so its segments span segmentLeft (20, 4) = 16 to 27 while the
        // box covers only 20 .. 23. Columns 16 and 27 lie outside the box.
        const auto image = narrow.draw (0.5, { 20, 0, 4, 266 }, 40, 266);
        EXPECT_TRUE (alphaIs (image, 16, bottomSlotRow, dimmed ? 64 : 107));
        EXPECT_TRUE (alphaIs (image, 27, halfSlot12Row, dimmed ? 64 : 107));
    }
}

TEST (BandBarDrawing, RingModBox)
{
    RetroLookAndFeel lookAndFeel;

    for (bool dimmed : { false, true })
    {
        SCOPED_TRACE (dimmed);
        BandBar bar (lookAndFeel, { true, dimmed });
        const auto image = bar.draw (0.0);
        // The box fill and outline alphas: 31 and 230 plain, 18 and 138 dimmed. 230 and 138 are
        // the alpha table's bytes for 0.9 and 0.9 x 0.6.
        const int fill = dimmed ? 18 : 31;
        const int outline = dimmed ? 138 : 230;

        // Inside the box, away from its outline.
        EXPECT_TRUE (alphaIs (image, barColumn, 100, fill));
        EXPECT_TRUE (alphaIs (image, 3, 100, fill));

        // The 1.5-pixel outline on the edge at 1 covers 0.25 .. 1.75: three
        // quarters of column 0, and of row 0.
        EXPECT_TRUE (alphaIs (image, 0, 133, outline * 3 / 4, 4));
        // A tolerance of 4 covers the renderer's coverage rounding on the antialiased edge.
        EXPECT_TRUE (alphaIs (image, barColumn, 0, outline * 3 / 4, 4));
        EXPECT_TRUE (alphaIs (image, 19, 133, outline * 3 / 4, 4));
        EXPECT_TRUE (alphaIs (image, barColumn, 265, outline * 3 / 4, 4));
    }

    // With no ring-mod property and a level of 0, nothing at all is drawn.
    BandBar plain (lookAndFeel);
    EXPECT_EQ (countInk (plain.draw (0.0), transparent, 0), 0);
}

TEST (BandBarDrawing, AnalysisGhostAndPeak)
{
    RetroLookAndFeel lookAndFeel;
    const double justAboveOneStep = std::nextafter (1.0 / 266.0, 1.0);

    // Each case lists rows at column 10 with their alphas, within 1: ghost 46, dimmed 28; peak
    // 140, dimmed 84. A peak of 0.5 is a 2-pixel line at rows 132 and 133, and a huge peak clamps
    // to rows 0 and 1.
    const struct
    {
        const char* name;
        BarProperties properties;
        double level;
        std::vector<std::pair<int, int>> rowsAndAlphas;
    } cases[] = {
        // 0.3 lights 15 halves: slots 24 to 18 and half of 17.
        { "ghost", { false, false, 0.3 }, 0.0, { { bottomSlotRow, 46 }, { 196, 46 }, { 188, 46 }, { 185, 0 }, { 177, 0 }, { gapRow, 0 } } },
        { "ghost, dimmed", { false, true, 0.3 }, 0.0, { { bottomSlotRow, 28 }, { 188, 28 } } },
        // 0.1 lights slots 24, 23 and half of 22 (239.4 .. 243.22).
        { "level over ghost", { false, false, 0.3 }, 0.1, { { bottomSlotRow, 255 }, { 241, 255 }, { 237, 46 }, { 228, 46 }, { 198, 46 } } },
        { "ghost NaN", { false, false, notANumber }, 0.0, { { bottomSlotRow, 0 } } },
        { "ghost huge", { false, false, 1.0e300 }, 0.0, { { 5, 46 }, { bottomSlotRow, 46 } } },
        { "ghost negative", { false, false, -0.5 }, 0.0, { { bottomSlotRow, 0 } } },
        { "ghost zero", { false, false, 0.0 }, 0.0, { { bottomSlotRow, 0 } } },
        { "peak at half", { false, false, -1.0, 0.5 }, 0.0, { { 131, 0 }, { 132, 140 }, { 133, 140 }, { 134, 0 } } },
        { "peak dimmed", { false, true, -1.0, 0.5 }, 0.0, { { 132, 84 }, { 133, 84 } } },
        { "peak just above one pixel", { false, false, -1.0, justAboveOneStep }, 0.0, { { 264, 140 }, { 265, 140 } } },
        { "peak huge", { false, false, -1.0, 1.0e300 }, 0.0, { { 0, 140 }, { 1, 140 }, { 2, 0 } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BandBar bar (lookAndFeel, c.properties);
        const auto image = bar.draw (c.level);

        for (auto [row, alpha] : c.rowsAndAlphas)
            EXPECT_TRUE (alphaIs (image, barColumn, row, alpha, 1));
    }

    // A peak of exactly one pixel's worth, or NaN, draws no line at all.
    for (double peak : { 1.0 / 266.0, 0.001, 0.0, notANumber, -infinity })
    {
        SCOPED_TRACE (peak);
        BandBar bar (lookAndFeel, { false, false, -1.0, peak });
        EXPECT_EQ (countInk (bar.draw (0.0), transparent, 0), 0);
    }
}

TEST (BandBarDrawing, ABarsOwnThumbColourOverridesTheLooks)
{
    RetroLookAndFeel lookAndFeel;
    lookAndFeel.setPaletteColours (foreground, secondary);
    const juce::Colour own (0xffc43737);

    // The level's alpha over the ring-mod box fill, worked out by the renderer so that the
    // expected colour rounds the same way the drawing does.
    const auto levelOverBox = (juce::uint8) overlaidAlpha (31, 107);

    // Semi-transparent pixels come back unpremultiplied: a little slack.
    BandBar bar (lookAndFeel, { true });
    EXPECT_TRUE (pixelIs (bar.draw (0.5), barColumn, bottomSlotRow, foreground.withAlpha (levelOverBox), 3));

    // A thumb colour on the slider replaces the palette's foreground for the segments and the box
    // fill alike. Removing it returns the bar to the palette.
    bar.slider.setColour (juce::Slider::thumbColourId, own);
    const auto image = bar.draw (0.5);
    EXPECT_TRUE (pixelIs (image, barColumn, bottomSlotRow, own.withAlpha (levelOverBox), 3));
    // The box fill's alpha of only 31 leaves its unpremultiplied RGB coarser, hence the wider
    // tolerance.
    EXPECT_TRUE (pixelIs (image, barColumn, gapRow, own.withAlpha ((juce::uint8) 31), 8));

    bar.slider.removeColour (juce::Slider::thumbColourId);
    EXPECT_TRUE (pixelIs (bar.draw (0.5), barColumn, bottomSlotRow, foreground.withAlpha (levelOverBox), 3));

    // A recoloured look recolours every bar without a colour of its own.
    lookAndFeel.setPaletteColours (juce::Colours::white, juce::Colours::black);
    EXPECT_TRUE (pixelIs (bar.draw (0.5), barColumn, bottomSlotRow, juce::Colours::white.withAlpha (levelOverBox), 3));
}

TEST (BandBarDrawing, ABarAwayFromTheOrigin)
{
    RetroLookAndFeel lookAndFeel;
    BandBar bar (lookAndFeel, { false, false, -1.0, 0.5 });
    const juce::Rectangle<int> area { 30, 20, 21, 266 };
    // The peak at 0.5 lands on row 152, which is the upper, unlit half of slot 12, so the line
    // shows with nothing beneath it.
    const auto image = bar.draw (0.5, area, 60, 300);

    // Segments from x 34 to 45, the bottom one at rows 276.86 .. 284.5.
    EXPECT_TRUE (alphaIs (image, 34, 280, 255));
    EXPECT_TRUE (alphaIs (image, 45, 280, 255));
    EXPECT_TRUE (alphaIs (image, 33, 280, 0));
    EXPECT_TRUE (alphaIs (image, 46, 280, 0));
    EXPECT_TRUE (alphaIs (image, 40, 286, 0));
    EXPECT_TRUE (alphaIs (image, 40, 152, 140));   // the peak line, over nothing
    // inkBounds' right edge is exclusive, so 46 means the last ink column is 45: twelve columns
    // starting at 34.
    EXPECT_EQ (inkBounds (image, transparent, 0).getX(), 34);
    EXPECT_EQ (inkBounds (image, transparent, 0).getRight(), 46);
}

TEST (BandBarDrawing, BarsWithNoHeightDrawNothing)
{
    RetroLookAndFeel lookAndFeel;
    // Every property is set, so an empty area has to suppress the segments, box, ghost and peak
    // together.
    BandBar bar (lookAndFeel, { true, true, 0.5, 0.5 });

    for (auto area : { juce::Rectangle<int> { 4, 10, 20, 0 }, juce::Rectangle<int> { 4, 10, 20, -30 },
                       juce::Rectangle<int> { 4, 10, 0, 0 } })
    {
        SCOPED_TRACE (area.toString());
        EXPECT_EQ (countInk (bar.draw (1.0, area, 40, 40), transparent, 0), 0);
    }

    // A bar narrower than its segments still centres them on itself.
    const auto narrow = bar.draw (1.0, { 20, 0, 4, 266 }, 40, 266);
    // segmentLeft (20, 4) = 20 + (-8 / 2) = 16, and 16 + 12 = 28.
    EXPECT_EQ (inkBounds (narrow, transparent, 0).getX(), 16);
    EXPECT_EQ (inkBounds (narrow, transparent, 0).getRight(), 28);
}
}
