/*
 * Tests for the vector knob painter drawVectorKnob and for painting a TavricKnob. invisibleStyle
 * turns every layer off, so a test switches on one layer and finds it by ink bounds, ink counts or
 * single pixels against a transparent background. productStyle builds a flat disc with a secondary
 * cap, and one test compares it with a PNG snapshot from the test data folder. The KnobPaintTest
 * fixture holds a percent parameter in a ParameterHost, the toolkit look and a knob that uses
 * both. Its tests cover the value font as the knob gains a parent, hover lightening, tiny areas
 * and filmstrip frame selection.
 */
#include "toolkit/KnobStyle.h"
#include "toolkit/TavricFonts.h"
#include "toolkit/TavricKnob.h"
#include "toolkit/TavricLookAndFeel.h"

#include "GuiTestSupport.h"
#include "ParameterWidgetSupport.h"

#include <gtest/gtest.h>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    // A style that draws nothing at all; tests switch on the layer they look at.
    KnobStyle invisibleStyle()
    {
        KnobStyle style;
        // The show flags cover the ticks, end dots, arc, centre dot and value text; the loop below
        // clears every body, cap and pointer colour.
        style.showTicks = style.showEndDots = style.showArc = style.showCentreDot = style.showValueText = false;

        for (auto* colour : { &style.bodyShadowColour, &style.bodyLightColour, &style.bodyMidColour, &style.bodyDarkColour,
                              &style.bodyRingColour, &style.bodyRingHighlightColour, &style.bodyOutlineColour, &style.bodyGlossColour,
                              &style.capShadowColour, &style.capLightColour, &style.capMidColour, &style.capDarkColour,
                              &style.capRingColour, &style.capOutlineColour, &style.capGlossColour,
                              &style.pointerColour, &style.pointerShadowColour, &style.pointerCoreColour })
            *colour = transparent;

        return style;
    }

    juce::Image drawStyle (const KnobStyle& style, float proportion, int size = 100, bool enabled = true)
    {
        // The knob fills the whole size x size image, so with size 100 the centre is (50, 50).
        return paintToImage (size, size, [&] (juce::Graphics& g)
                             { drawVectorKnob (g, { 0.0f, 0.0f, (float) size, (float) size }, proportion, style, enabled); });
    }

    // The product's style (a flat disc in the foreground with a secondary cap).
    KnobStyle productStyle (juce::Colour f, juce::Colour s)
    {
        KnobStyle k;
        // The sweep from minimum to maximum is endAngle − startAngle = 4.6495571.
        k.startAngle = 2.3876104f;
        k.endAngle = 7.0371675f;
        k.showTicks = false;
        k.showEndDots = false;
        k.endDotRadius = 0.02f;
        k.endDotDistance = 0.515f;
        k.endDotColour = f;
        k.endDotShadowColour = transparent;
        k.bodyDiameter = 0.8f;
        k.bodyRingInset = 0.0f;
        k.bodyRingThickness = 0.0f;
        k.bodyShadowColour = transparent;
        // Body and outline share the foreground colour, so the disc is flat with no gradient or
        // ring.
        k.bodyLightColour = k.bodyMidColour = k.bodyDarkColour = f;
        k.bodyRingColour = k.bodyRingHighlightColour = transparent;
        k.bodyOutlineColour = f;
        k.bodyGlossColour = transparent;
        k.showArc = false;
        k.arcInset = 0.08f;
        k.arcThickness = 0.04f;
        k.arcTrackColour = s;
        k.accentColour = f;
        k.accentShadowColour = k.accentGlowColour = transparent;
        k.capInset = 0.032f;
        // The cap uses only the secondary colour, and the value text is drawn in the foreground
        // over it.
        k.capLightColour = k.capMidColour = k.capDarkColour = s;
        k.capShadowColour = k.capRingColour = k.capOutlineColour = k.capGlossColour = transparent;
        k.showValueText = true;
        k.valueTextInset = 0.1f;
        k.valueTextHeight = 0.15f;
        k.valueTextColour = f;
        k.valueTextShadowColour = transparent;
        k.pointerInnerRadius = 0.3f;
        k.pointerLength = 0.07f;
        k.pointerThickness = 0.056f;
        k.pointerTickGap = 0.31f;
        k.pointerColour = f;
        k.pointerShadowColour = transparent;
        k.pointerCoreColour = f;
        k.showCentreDot = false;
        k.centreDotRadius = 0.0f;
        k.centreDotColour = k.centreDotLightColour = k.centreDotDarkColour = transparent;
        k.centreDotShadowColour = k.centreDotOutlineColour = transparent;
        return k;
    }

    juce::File snapshotFolder()
    {
        // KELVANE_TOOLKIT_TEST_DATA is a path supplied by the build. Snapshots are read from this
        // folder and written to it.
        return juce::File (KELVANE_TOOLKIT_TEST_DATA);
    }
}

TEST (KnobDrawing, AngleConventionForThePointer)
{
    auto style = invisibleStyle();
    // Only the pointer is visible, so the ink bounds are the pointer's extent.
    style.pointerColour = juce::Colours::red;

    struct Case
    {
        float proportion;
        juce::Rectangle<int> region; // where all of the pointer lies
    };

    // Centre (50, 50): straight up at the middle, lower left at the minimum, lower right at the maximum.
    const Case cases[] = {
        { 0.5f, { 44, 0, 13, 48 } },
        { 0.0f, { 0, 52, 48, 48 } },
        { 1.0f, { 52, 52, 48, 48 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.proportion);
        const auto image = drawStyle (style, c.proportion);
        // Pixels within 40 of transparent are ignored, which drops faint antialiasing at the
        // edges.
        const auto ink = inkBounds (image, transparent, 40);

        ASSERT_FALSE (ink.isEmpty());
        // At 0.5 the pointer must lie within x 44 to 56 above the centre; at 0 in the lower-left
        // quarter; at 1 in the lower-right.
        EXPECT_TRUE (c.region.contains (ink)) << ink.toString();
    }

    // A proportion that is no number draws at the minimum; one beyond the range at its end.
    EXPECT_TRUE (imagesMatch (drawStyle (style, std::nanf ("")), drawStyle (style, 0.0f), 0));
    EXPECT_TRUE (imagesMatch (drawStyle (style, 7.0f), drawStyle (style, 1.0f), 0));
}

TEST (KnobDrawing, BodyRingArcCapAndCentreDotColours)
{
    KnobStyle style;
    style.bodyLightColour = style.bodyMidColour = style.bodyDarkColour = juce::Colour (0xff305080);
    style.bodyRingColour = juce::Colour (0xffc00000);
    style.bodyRingHighlightColour = transparent;
    style.bodyGlossColour = transparent;
    style.accentColour = juce::Colour (0xff00c000);
    style.capLightColour = style.capMidColour = style.capDarkColour = juce::Colour (0xffe0e000);
    style.capGlossColour = transparent;
    style.centreDotColour = juce::Colour (0xff0000ff);
    style.centreDotLightColour = style.centreDotDarkColour = juce::Colour (0xff0000ff);

    // 200 x 200: s = 198, centre (100, 100); body radius 77.2, ring 66.3,
    // arc 39.6, cap 28.7, centre dot 14.3; the pointer points up at 0.5.
    const auto image = drawStyle (style, 0.5f, 200);

    EXPECT_TRUE (pixelIs (image, 100, 150, juce::Colour (0xff305080), 6));     // body
    // The ring is thin and antialiased, so this pixel is allowed a tolerance of 30 rather than 6.
    EXPECT_TRUE (pixelIs (image, 100, 166, juce::Colour (0xffc00000), 30));    // body ring
    EXPECT_TRUE (pixelIs (image, 140, 100, juce::Colour (0xff00c000), 6));     // arc ring, in the accent
    EXPECT_TRUE (pixelIs (image, 100, 120, juce::Colour (0xffe0e000), 6));     // cap
    EXPECT_TRUE (pixelIs (image, 100, 100, juce::Colour (0xff0000ff), 6));     // centre dot
    EXPECT_TRUE (pixelIs (image, 100, 190, transparent));                      // outside the body
}

TEST (KnobDrawing, TicksAndEndDots)
{
    auto style = invisibleStyle();
    style.showTicks = true;
    // With a single tick, its position is the middle of the range whatever the proportion, so
    // drawing at 0 still puts it at the top.
    style.tickCount = 1;
    style.tickColour = juce::Colours::red;
    style.tickShadowColour = transparent;

    // A single tick sits at the middle of the range: straight up.
    auto ink = inkBounds (drawStyle (style, 0.0f), transparent, 40);
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_NEAR (ink.getCentreX(), 50, 1);
    // The tick sits on the outer edge: its ink centre is within 1 of x = 50, and all of it is
    // within the top 10 rows.
    EXPECT_LT (ink.getBottom(), 10);

    // End dots at both ends, nothing else.
    style = invisibleStyle();
    style.showEndDots = true;
    style.endDotColour = juce::Colours::red;
    style.endDotShadowColour = transparent;
    const auto dots = drawStyle (style, 0.5f);
    // Each lower half holds more than 3 dot pixels, and the upper half holds none.
    EXPECT_GT (countInk (dots, transparent, 40, { 0, 50, 50, 50 }), 3);
    EXPECT_GT (countInk (dots, transparent, 40, { 50, 50, 50, 50 }), 3);
    EXPECT_EQ (countInk (dots, transparent, 40, { 0, 0, 100, 50 }), 0);
}

TEST (KnobDrawing, ArcAlongTheRange)
{
    auto style = invisibleStyle();
    style.showArc = true;
    style.arcAsPath = true;
    style.arcTrackColour = juce::Colours::blue;
    style.accentColour = juce::Colours::red;

    // Counts strong red with little blue: the accent part of the arc, not the blue track.
    auto countRed = [] (const juce::Image& image)
    {
        int red = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (auto c = image.getPixelAt (x, y); c.getRed() > 200 && c.getBlue() < 60)
                    ++red;
        return red;
    };

    // Unipolar at 0: the track only.
    EXPECT_EQ (countRed (drawStyle (style, 0.0f)), 0);
    EXPECT_GT (countRed (drawStyle (style, 0.5f)), 40);

    // Bipolar at the middle: a short arc around the top.
    style.arcBipolar = true;
    const auto middle = drawStyle (style, 0.5f);
    EXPECT_GT (countRed (middle), 0);
    EXPECT_LT (countRed (middle), 20);
    EXPECT_GT (countRed (drawStyle (style, 0.9f)), 40);
}

TEST (KnobDrawing, DisabledKnobsDrawAtHalfAlpha)
{
    auto style = invisibleStyle();
    style.bodyLightColour = style.bodyMidColour = style.bodyDarkColour = juce::Colours::white;

    EXPECT_TRUE (pixelIs (drawStyle (style, 0.5f, 100, true), 50, 70, juce::Colours::white));
    // A disabled knob halves the alpha: the white body pixel at (50, 70) becomes white at 0.5
    // alpha, within 3.
    EXPECT_TRUE (pixelIs (drawStyle (style, 0.5f, 100, false), 50, 70, juce::Colours::white.withAlpha (0.5f), 3));
}

TEST (KnobDrawing, NothingInAnAreaWithoutSize)
{
    const KnobStyle style;
    const auto image = paintToImage (20, 20, [&] (juce::Graphics& g)
                                     {
                                         // One rectangle has zero width and the other zero height;
                                         // with the default style, neither may leave a single
                                         // pixel.
                                         drawVectorKnob (g, { 5.0f, 5.0f, 0.0f, 10.0f }, 0.5f, style, true);
                                         drawVectorKnob (g, { 5.0f, 5.0f, 10.0f, 0.0f }, 0.5f, style, true);
                                     });
    EXPECT_EQ (countInk (image, transparent, 0), 0);
}

TEST (KnobDrawing, AccentStyle)
{
    const auto style = makeAccentKnobStyle (juce::Colour (0xff102030));

    // Accent, pointer and centre dot all take the given colour unchanged.
    EXPECT_EQ (style.accentColour, juce::Colour (0xff102030));
    EXPECT_EQ (style.pointerColour, juce::Colour (0xff102030));
    EXPECT_EQ (style.centreDotColour, juce::Colour (0xff102030));
    // 255 - (255 - c) x 0.5555556 for 0x10, 0x20, 0x30, with alpha 0x66.
    EXPECT_EQ (style.accentGlowColour, juce::Colour ((juce::uint8) 122, (juce::uint8) 131, (juce::uint8) 140, (juce::uint8) 0x66));
    EXPECT_EQ (style.size, 70);
}

//==============================================================================
namespace
{
    // host is declared before mix because mix is initialised from it. The knob is declared last,
    // so it is destroyed before the look it uses.
    class KnobPaintTest : public ::testing::Test
    {
    protected:
        KnobPaintTest()
        {
            knob.setLookAndFeel (&lookAndFeel);
            knob.setValuePopupStyle (ValuePopupStyle::inlineEdit);
        }

        ~KnobPaintTest() override { knob.setLookAndFeel (nullptr); }

        ParameterHost host;
        // A percent parameter at 0.3, which the snapshot shows as the value text "30%".
        TavricParameterFloat& mix = host.add (makePercent ("Mix", 0.3f));
        TavricLookAndFeel lookAndFeel;
        TavricKnob knob;
    };
}

TEST_F (KnobPaintTest, ProductStyleSnapshotAt70)
{
    // setup applies the style's size, which the next line asserts is 70 x 70.
    knob.setup (&mix, productStyle (juce::Colour (0xffe8d97a), juce::Colour (0xff2c2b2e)));
    ASSERT_EQ (knob.getBounds(), juce::Rectangle<int> (0, 0, 70, 70));

    const auto image = paintToImage (knob);
    const auto file = snapshotFolder().getChildFile ("product-knob-70.png");

    // With KELVANE_WRITE_SNAPSHOTS set, the test writes a new reference instead of comparing and
    // skips itself.
    if (juce::SystemStats::getEnvironmentVariable ("KELVANE_WRITE_SNAPSHOTS", {}).isNotEmpty())
    {
        juce::FileOutputStream out (file);
        // JUCE's FileOutputStream writes at the end of an existing file, so it is rewound and
        // truncated to leave no bytes of an older, larger PNG.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
        GTEST_SKIP() << "wrote " << file.getFullPathName();
    }

    const auto expected = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (expected.isValid()) << file.getFullPathName();
    ASSERT_EQ (expected.getBounds(), image.getBounds());

    int differing = 0;
    // A pixel differs when a channel is off by more than 8. Up to 25 of the 4900 may differ, which
    // allows small shifts in antialiasing between systems.
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 70; ++x)
            if (! coloursMatch (image.getPixelAt (x, y), expected.getPixelAt (x, y), 8))
                ++differing;

    EXPECT_LE (differing, 25) << "of 4900 pixels";

    // And what the picture shows: the value "30%" in the foreground over the cap.
    EXPECT_GT (countInk (image, juce::Colour (0xff2c2b2e), 60, { 20, 25, 30, 20 }), 15);
}

TEST_F (KnobPaintTest, ValueTextUsesTheEmbeddedFaceAndIsNotCut)
{
    // A choice parameter set to index 1, whose long label "Sixteen times" tests that the text fits
    // the knob.
    auto& choice = host.add (makeChoice ("Oversampling", { "OFF", "Sixteen times" }, 1.0f));
    auto style = productStyle (juce::Colours::white, juce::Colours::black);
    knob.setup (&choice, style);

    EXPECT_EQ (knob.valueFont.getTypefacePtr().get(), getOpenSansRegular().get());
    EXPECT_EQ (knob.getTextFromValue (1.0), "Sixteen times");

    const auto image = paintToImage (knob);
    // More than 10 non-black pixels must appear in the 50 x 14 band across the middle of the knob,
    // where the value text is drawn.
    EXPECT_GT (countInk (image.getClippedImage ({ 10, 28, 50, 14 }), juce::Colours::black, 80), 10);
}

TEST_F (KnobPaintTest, AKnobGivenAParentLaterTakesItsLook)
{
    // Made first and added later, as windows often do: JUCE does not tell the
    // knob that its look changed.
    juce::Component window;
    window.setLookAndFeel (&lookAndFeel);
    TavricKnob later;
    // With no parent the knob uses JUCE's default look, so its value font is not the embedded
    // face.
    EXPECT_NE (later.valueFont.getTypefacePtr().get(), getOpenSansRegular().get());

    window.addAndMakeVisible (later);
    // Being added to a window with the toolkit look is enough for the knob to switch its value
    // font.
    EXPECT_EQ (later.valueFont.getTypefacePtr().get(), getOpenSansRegular().get());

    // The child is removed before the window's look is cleared, so the knob never refers to a look
    // that has gone.
    window.removeChildComponent (&later);
    window.setLookAndFeel (nullptr);
}

TEST_F (KnobPaintTest, KnobsMadeOutsideAWindowShareJucesFaceInsteadOfOpeningOneEach)
{
    // A window builds its knobs before it is anybody's child: each asking
    // JUCE's own look would open and map an installed font file of its own.
    TavricKnob first, second;
    // Two knobs built without a parent get the same face object, which is also the face JUCE gives
    // a plain "TavricKnob" font.
    const auto face = first.valueFont.getTypefacePtr();

    ASSERT_NE (face, nullptr);
    EXPECT_EQ (second.valueFont.getTypefacePtr().get(), face.get());
    EXPECT_EQ (juce::Font ("TavricKnob", 14.0f, juce::Font::plain).getTypefacePtr().get(), face.get());

    // In a window with the toolkit's look they take its face as before.
    juce::Component window;
    window.setLookAndFeel (&lookAndFeel);
    // Once the knob has a parent with the toolkit look, the same knob switches to the embedded
    // regular face.
    window.addAndMakeVisible (first);
    EXPECT_EQ (first.valueFont.getTypefacePtr().get(), getOpenSansRegular().get());
    window.removeChildComponent (&first);
    window.setLookAndFeel (nullptr);
}

TEST_F (KnobPaintTest, ACaptionOnAnEmbeddedFaceKeepsItWithoutTheToolkitLook)
{
    // With no parent the knob has JUCE's own look, which looks for a family
    // among the installed fonts: never the embedded face itself.
    TavricKnob alone;
    // A caption font that already carries the embedded bold face keeps that face and its 12 px
    // height, even under JUCE's default look.
    alone.setCaptionTypeface (makeOpenSansFont (12.0f, true));
    EXPECT_EQ (alone.valueFont.getTypefacePtr().get(), getOpenSansBold().get());
    EXPECT_FLOAT_EQ (alone.valueFont.getHeight(), 12.0f);

    // A look that maps the name to a face of its own still decides.
    juce::Component window;
    window.setLookAndFeel (&lookAndFeel);
    window.addAndMakeVisible (alone);
    // Under the toolkit look, the name "TavricKnob" is mapped to the regular face even though it
    // is set after the knob was added.
    alone.setCaptionTypeface (juce::Font ("TavricKnob", 14.0f, juce::Font::plain));
    EXPECT_EQ (alone.valueFont.getTypefacePtr().get(), getOpenSansRegular().get());

    window.removeChildComponent (&alone);
    window.setLookAndFeel (nullptr);
}

TEST_F (KnobPaintTest, NoValueTextInATinyArea)
{
    auto style = productStyle (juce::Colours::white, juce::Colours::black);
    style.valueTextInset = 0.2f;
    knob.setup (&mix, style);
    // With inset 0.2 the text area is 10 − 2 x 0.2 x 10 = 6 px square, too small for text, so
    // turning the text off must change no pixel.
    knob.setSize (10, 10); // text area 6 x 6

    const auto withText = paintToImage (knob);
    style.showValueText = false;
    knob.setStyle (style, false);

    EXPECT_TRUE (imagesMatch (withText, paintToImage (knob), 0));
}

TEST_F (KnobPaintTest, HoverLightensTheAccentAndPointer)
{
    auto style = invisibleStyle();
    style.pointerColour = juce::Colour (0xff156694);
    knob.setup (&mix, style);
    // Setting the value to 0.5 and syncing the knob from the parameter makes the pointer point
    // straight up.
    mix.setValueNotifyingHost (0.5f);
    knob.syncFromParameter();

    const auto resting = paintToImage (knob);
    // Setting dragging is enough to draw the active, lightened colours; it is reset so later
    // paints show the resting state.
    knob.dragging = true;
    const auto active = paintToImage (knob);
    knob.dragging = false;

    // Pointer straight up, 0.12 to 0.4 of s from the centre (35, 35).
    const auto before = resting.getPixelAt (35, 20), after = active.getPixelAt (35, 20);
    EXPECT_TRUE (coloursMatch (before, juce::Colour (0xff156694), 4));
    // 255 - (255 - c) x 0.952381
    EXPECT_TRUE (coloursMatch (after, juce::Colour (0xff206d99), 4)) << after.toDisplayString (true);
}

TEST_F (KnobPaintTest, FilmstripFrameForTheValue)
{
    const juce::Colour frames[] = { juce::Colours::red, juce::Colours::green, juce::Colours::blue, juce::Colours::white };

    for (bool sideBySide : { true, false })
    {
        SCOPED_TRACE (sideBySide ? "side by side" : "stacked");
        // Four 10 x 10 frames in solid colours, laid out in a row or in a column, so the frame
        // used can be read from a single pixel.
        juce::Image strip (juce::Image::ARGB, sideBySide ? 40 : 10, sideBySide ? 10 : 40, true);

        {
            juce::Graphics g (strip);
            for (int i = 0; i < 4; ++i)
            {
                g.setColour (frames[i]);
                g.fillRect (sideBySide ? juce::Rectangle<int> (i * 10, 0, 10, 10) : juce::Rectangle<int> (0, i * 10, 10, 10));
            }
        }

        knob.setParameter (&mix);
        knob.setFilmstrip (strip, 4, sideBySide);
        knob.setSize (10, 10);

        struct Case { double value; int frame; };
        // The cases fit index = floor(value x 3) for four frames: 0.34 x 3 = 1.02 gives 1, 0.5 x 3
        // = 1.5 gives 1, and 0.67 x 3 = 2.01 gives 2.
        for (auto c : { Case { 0.0, 0 }, Case { 0.34, 1 }, Case { 0.5, 1 }, Case { 0.67, 2 }, Case { 1.0, 3 } })
        {
            knob.setValue (c.value, juce::dontSendNotification);
            EXPECT_EQ (knob.getFrameIndex(), c.frame);
            EXPECT_TRUE (pixelIs (paintToImage (knob), 5, 5, frames[c.frame]));
        }
    }

    // Without frames nothing is drawn.
    knob.setFilmstrip ({}, 0, true);
    juce::Image canvas (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (canvas);
    // drawKnob returns false when there is no frame to draw.
    EXPECT_FALSE (knob.drawKnob (g, { 0.0f, 0.0f, 10.0f, 10.0f }, 0.5f));
}
