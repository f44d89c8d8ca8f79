// The browser's icon and close buttons and its text field, painted into
// images: no display.

#include "browser/PresetBrowserButtons.h"
#include "browser/PresetBrowserMetadataEditor.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    // Opaque black icon ink, so each painted icon pixel has alpha and the ink counts below can
    // find it against the transparent image.
    const juce::Colour iconInk { 0xff000000 };

    // Renders the button's own paintButton into an image of the button's size, with the hover and
    // pressed flags passed straight through; most tests paint with both false, where they expect
    // no hover fill, so any ink found is the icon alone.
    juce::Image paintIcon (PresetBrowserIconButton& button, bool over = false, bool down = false)
    {
        return paintToImage (button.getWidth(), button.getHeight(),
                             [&] (juce::Graphics& g) { button.paintButton (g, over, down); });
    }

    // Counts pixels with any alpha inside, and outside, an area.
    struct InkSplit
    {
        int inside = 0, outside = 0;
    };

    // Tests each pixel's centre (x + 0.5, y + 0.5) against the float area and ignores pixels of
    // alpha 8 or less, so faint anti-aliasing residue is not counted; for example, with area (3.5,
    // 3.5, 13, 13) the pixel at x = 3 has centre 3.5 and is inside because contains includes the
    // left edge, while x = 16 has centre 16.5, equal to the right edge, and is outside.
    InkSplit inkAround (const juce::Image& image, juce::Rectangle<float> area)
    {
        InkSplit split;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 8)
                    (area.contains ((float) x + 0.5f, (float) y + 0.5f) ? split.inside : split.outside)++;
        return split;
    }

    // Uses the same threshold of 8 as inkAround; the tests pass {} here when they want the ink of
    // the whole image, as the plus test below needs to see ink at all.
    int inkIn (const juce::Image& image, juce::Rectangle<int> area)
    {
        return countInk (image, transparent, 8, area);
    }
}

// Each size must give a box inset by 3.5 on every side, so its width and height are the button's
// less 7: 20 gives 13 and 30 x 20 gives 23 x 13; at 6 or 0 the size stops at 0 instead of going
// negative while the origin stays at 3.5.
TEST (PresetBrowserIconButton, IconBoxFollowsTheButtonSize)
{
    struct Case { int w, h; juce::Rectangle<float> box; };
    const Case cases[] = {
        { 20, 20, { 3.5f, 3.5f, 13.0f, 13.0f } },
        { 22, 22, { 3.5f, 3.5f, 15.0f, 15.0f } },
        { 30, 20, { 3.5f, 3.5f, 23.0f, 13.0f } },
        { 6, 6, { 3.5f, 3.5f, 0.0f, 0.0f } },
        { 0, 0, { 3.5f, 3.5f, 0.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        // iconBox is static and takes float sizes, so the box is checked without painting or a
        // component.
        EXPECT_EQ (PresetBrowserIconButton::iconBox ((float) c.w, (float) c.h), c.box);
    }
}

// Every icon of a 20 x 20 button lies in its box (3.5, 3.5, 13, 13); the
// drawings that use the enlarged box reach at most 2 pixels beyond it.
TEST (PresetBrowserIconButton, EveryIconDrawsInsideItsBoxAndDiffersFromTheOthers)
{
    PresetBrowserIconButton button ("icon");
    button.setSize (20, 20);
    button.iconColour = iconInk;

    // margin is how far past the 13 x 13 box each icon id may draw: 0 for icons held to the box, 2
    // for those drawn in the enlarged box, 0.7 for id 7.
    struct Case { int id; float margin; };
    const Case cases[] = { { 0, 0.0f }, { 1, 0.0f }, { 2, 2.0f }, { 3, 2.0f }, { 4, 2.0f },
                           { 5, 2.0f }, { 6, 2.0f }, { 7, 0.7f }, { 8, 0.0f } };

    std::vector<juce::Image> pictures;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("icon " + juce::String (c.id));
        button.iconId = c.id;
        const auto image = paintIcon (button);
        // Anti-aliasing spills into the next pixel.
        const auto split = inkAround (image, juce::Rectangle<float> (3.5f, 3.5f, 13.0f, 13.0f).expanded (c.margin + 1.0f));
        // More than 10 inked pixels inside shows the icon drew something, so a blank icon cannot
        // pass by having no ink outside.
        EXPECT_GT (split.inside, 10);
        EXPECT_EQ (split.outside, 0);
        pictures.push_back (image);
    }

    // Each pair is compared once (j > i) with tolerance 16, so every icon id must look different
    // from every other one.
    for (size_t i = 0; i < pictures.size(); ++i)
        for (size_t j = i + 1; j < pictures.size(); ++j)
            EXPECT_FALSE (imagesMatch (pictures[i], pictures[j], 16)) << "icons " << i << " and " << j << " look alike";
}

TEST (PresetBrowserIconButton, IconsNeedingABoxDrawNothingWithoutOne)
{
    PresetBrowserIconButton button ("icon");
    // At 6 x 6 iconBox has zero width and height, as the first test checks, so each icon drawn
    // into the box must leave the image blank.
    button.setSize (6, 6);
    button.iconColour = iconInk;

    for (int id : { 2, 3, 4, 5, 6, 8 })
    {
        button.iconId = id;
        EXPECT_EQ (inkIn (paintIcon (button), {}), 0) << "icon " << id;
    }

    // The plus does not depend on the box.
    button.setSize (14, 14);
    button.iconId = 0;
    // Id 0 must still leave ink at 14 x 14.
    EXPECT_GT (inkIn (paintIcon (button), {}), 0);
}

// The theme's accent may carry its own alpha (the dark theme's does): the
// hover fill replaces it with 184, or 242 while pressed.
TEST (PresetBrowserIconButton, HoverFillTakesTheAccentColourWithAFixedAlpha)
{
    PresetBrowserIconButton button ("icon");
    button.setSize (20, 20);
    // Id 9 draws only the hover fill, so the sampled pixels show the fill colour with no icon over
    // it.
    button.iconId = 9;

    struct Case { bool down; juce::uint8 alpha; };
    // Two accents with the same colour, one at alpha 0x40 and one opaque; both must give alpha 184
    // (hover) or 242 (pressed), so the accent's own alpha is replaced, not multiplied in.
    for (const auto& accent : { juce::Colour (0x4062bfdc), juce::Colour (0xff62bfdc) })
        for (const auto& c : { Case { false, 184 }, Case { true, 242 } })
        {
            SCOPED_TRACE (accent.toDisplayString (true) + (c.down ? " pressed" : " hover"));
            button.accentColour = accent;
            const auto image = paintIcon (button, true, c.down);
            // (10, 10) is the middle and (4, 16) lies near the lower-left corner yet inside the
            // rounded fill; tolerance 2 allows for blending.
            EXPECT_TRUE (pixelIs (image, 10, 10, juce::Colour (0x62bfdc).withAlpha (c.alpha), 2));
            EXPECT_TRUE (pixelIs (image, 4, 16, juce::Colour (0x62bfdc).withAlpha (c.alpha), 2));
            // The fill is the rounded rectangle (1, 1, 18, 18): the corner pixel stays clear.
            EXPECT_TRUE (pixelIs (image, 0, 0, transparent, 2));
        }
}

// Id 9 draws the hover fill and nothing else.
TEST (PresetBrowserIconButton, AnUnknownIconDrawsOnlyTheHoverFill)
{
    PresetBrowserIconButton button ("icon");
    button.setSize (20, 20);
    button.iconId = 9;
    button.iconColour = iconInk;
    button.accentColour = juce::Colour (0xffd8ded8);

    // With over false, id 9 must paint nothing, so the fill belongs to the hover state only.
    EXPECT_EQ (inkIn (paintIcon (button), {}), 0);

    // A hand-drawn reference: the accent at alpha 184 in a rounded rectangle inset by 1 with
    // corner radius 4; tolerance 0 requires the hovered button to paint exactly this.
    const auto fillOnly = paintToImage (20, 20, [] (juce::Graphics& g)
    {
        g.setColour (juce::Colour (0xffd8ded8).withAlpha ((juce::uint8) 184));
        g.fillRoundedRectangle (1.0f, 1.0f, 18.0f, 18.0f, 4.0f);
    });
    EXPECT_TRUE (imagesMatch (paintIcon (button, true, false), fillOnly, 0));
}

// Disabled (here through its parent), an icon keeps its shape at 35 % of
// the icon colour's alpha.
TEST (PresetBrowserIconButton, DisabledPhotoIconIsDrawnAtAThirdOfItsAlpha)
{
    juce::Component parent;
    PresetBrowserIconButton button ("photo");
    // The button is disabled only through its parent, since a component counts as disabled when a
    // parent is.
    parent.addAndMakeVisible (button);
    button.setSize (20, 20);
    button.iconId = PresetBrowserIconButton::photoIcon;
    button.iconColour = iconInk;

    // The same button is painted before and after, so the enabled state is the only change between
    // the two images.
    const auto enabled = paintIcon (button);
    parent.setEnabled (false);
    const auto disabled = paintIcon (button);

    int compared = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
        {
            const int full = enabled.getPixelAt (x, y).getAlpha();
            const int dim = disabled.getPixelAt (x, y).getAlpha();
            // 89 / 255 is about 0.35: a pixel of alpha 255 must come out near 89, and one of alpha
            // 100 near 34.9; tolerance 2 allows for rounding.
            EXPECT_NEAR (dim, full * 89 / 255.0, 2.0) << x << ", " << y;
            // Counts nearly opaque pixels so the check cannot pass on an almost empty icon, where
            // every alpha would already be near 0.
            compared += full > 200 ? 1 : 0;
        }
    EXPECT_GT (compared, 10);
}

// The dark-mode button: a sun (round, rays all about) when on, a crescent
// moon opening to the upper right when off.
TEST (PresetBrowserIconButton, DarkModeShowsTheSunWhenOnAndTheMoonWhenOff)
{
    PresetBrowserIconButton button ("dark mode");
    button.setSize (22, 22);
    button.iconId = PresetBrowserIconButton::darkModeIcon;
    button.iconColour = iconInk;

    // The four 11 x 11 quadrants of the 22 x 22 image, split at its centre (11, 11).
    const juce::Rectangle<int> upperRight (11, 0, 11, 11), lowerLeft (0, 11, 11, 11);
    const juce::Rectangle<int> upperLeft (0, 0, 11, 11), lowerRight (11, 11, 11, 11);

    button.setToggleState (false, juce::dontSendNotification);
    const auto moon = paintIcon (button);
    // A crescent that opens to the upper right leaves its lit body lower left: that quadrant must
    // hold more than twice the upper-right quadrant's ink.
    EXPECT_GT (inkIn (moon, lowerLeft), 2 * inkIn (moon, upperRight));
    // The moon is 11 pixels across, centred on (11, 11).
    EXPECT_EQ (inkAround (moon, { 5.0f, 5.0f, 12.0f, 12.0f }).outside, 0);

    button.setToggleState (true, juce::dontSendNotification);
    const auto sun = paintIcon (button);
    // The sun is symmetric, so opposite quadrants must hold nearly equal ink, within 3 pixels.
    EXPECT_NEAR (inkIn (sun, upperRight), inkIn (sun, lowerLeft), 3);
    EXPECT_NEAR (inkIn (sun, upperLeft), inkIn (sun, lowerRight), 3);
    // Rays leave a gap around the disc: the sun spans beyond the moon's box.
    EXPECT_GT (inkAround (sun, { 5.0f, 5.0f, 12.0f, 12.0f }).outside, 0);
    // The two states must differ beyond tolerance 16.
    EXPECT_FALSE (imagesMatch (sun, moon, 16));
}

TEST (PresetBrowserIconButton, MoonPathFollowsTheCircleOfItsDesignBox)
{
    // The path is checked in its own design coordinates, apart from any button or scaling.
    const auto moon = makeMoonPath();
    const auto bounds = moon.getBounds();
    // The left edge near 0 and the bottom near 90 place the body against the left and bottom of
    // its design box.
    EXPECT_NEAR (bounds.getX(), 0.0f, 1.5f);
    EXPECT_NEAR (bounds.getBottom(), 90.0f, 0.5f);
    EXPECT_TRUE (moon.contains (20.0f, 60.0f));    // the lit body, lower left
    EXPECT_FALSE (moon.contains (70.0f, 25.0f));   // the bite, upper right
    // (45, 95) lies below the bottom at 90, so it must be outside.
    EXPECT_FALSE (moon.contains (45.0f, 95.0f));
}

TEST (PresetBrowserIconButton, PressedIconTakesThePressedColour)
{
    PresetBrowserIconButton button ("add");
    button.setSize (20, 20);
    button.iconId = PresetBrowserIconButton::addIcon;
    // Three distinct pure colours (blue icon, red pressed, green accent), so the colour of the
    // centre pixel shows which one was used.
    button.iconColour = juce::Colour (0xff0000ff);
    button.pressedColour = juce::Colour (0xffff0000);
    button.accentColour = juce::Colour (0xff00ff00);

    EXPECT_TRUE (pixelIs (paintIcon (button), 10, 10, juce::Colour (0xff0000ff), 6));
    // Hovered and pressed, the plus's centre must be red: the pressed colour replaces the icon
    // colour, and the green fill does not show at that pixel.
    EXPECT_TRUE (pixelIs (paintIcon (button, true, true), 10, 10, juce::Colour (0xffff0000), 6));
}

TEST (PresetBrowserCloseButton, CrossAndHoverFill)
{
    PresetBrowserCloseButton button;
    // The default constructor gives the button this name without an argument.
    EXPECT_EQ (button.getName(), "Close preset browser");
    button.setSize (22, 22);
    button.iconColour = juce::Colour (0xff0000ff);
    button.pressedColour = juce::Colour (0xffff0000);
    // The accent has alpha 0x10, so the alphas 191 and 242 expected below must be the button's own
    // fixed values.
    button.accentColour = juce::Colour (0x10d8ded8);

    const auto paint = [&] (bool over, bool down)
    {
        return paintToImage (22, 22, [&] (juce::Graphics& g) { button.paintButton (g, over, down); });
    };

    const auto idle = paint (false, false);
    // (11, 11) is where the cross's two strokes meet, the centre of the 22 x 22 button.
    EXPECT_TRUE (pixelIs (idle, 11, 11, juce::Colour (0xff0000ff), 3));   // the cross's middle
    // (4, 11) lies off the cross's strokes, so it shows only the fill if there is one; tolerance 0
    // requires it to be fully clear when idle.
    EXPECT_TRUE (pixelIs (idle, 4, 11, transparent, 0));                  // no fill

    const auto hover = paint (true, false);
    // The hover alpha is 191 here, not the icon button's 184; pressed is 242 for both.
    EXPECT_TRUE (pixelIs (hover, 4, 11, juce::Colour (0xd8ded8).withAlpha ((juce::uint8) 191), 2));
    const auto pressed = paint (true, true);
    EXPECT_TRUE (pixelIs (pressed, 4, 11, juce::Colour (0xd8ded8).withAlpha ((juce::uint8) 242), 2));
    EXPECT_TRUE (pixelIs (pressed, 11, 11, juce::Colour (0xffff0000), 3));

    // Too small for a cross: only the fill.
    button.setSize (11, 11);
    // Painted idle, so the fill is not drawn either: with no cross, no pixel may have ink at all.
    const auto small = paintToImage (11, 11, [&] (juce::Graphics& g) { button.paintButton (g, false, false); });
    EXPECT_EQ (countInk (small, transparent, 8), 0);
}

//==============================================================================
TEST (PresetBrowserMetadataEditor, PlaceholderReplacesTheFrameworkHintAndShowsOnlyWhenEmpty)
{
    PresetBrowserMetadataEditor field;
    field.setSize (120, 24);
    // A green framework hint set first, so a red pixel can only come from the field's own
    // placeholder.
    field.setTextToShowWhenEmpty ("framework hint", juce::Colours::green);
    field.setColour (juce::TextEditor::backgroundColourId, transparent);
    field.setColour (juce::TextEditor::textColourId, juce::Colours::black);

    const juce::Colour red (0xffff0000);
    field.setPlaceholder ("Search", red);
    // setPlaceholder clears the framework's empty-text hint, so the two are never drawn together.
    EXPECT_TRUE (field.getTextToShowWhenEmpty().isEmpty());

    // Counts strongly red pixels, red above 200 with green and blue below 120, which neither the
    // black text nor the green hint can reach.
    const auto countRed = [] (const juce::Image& image)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                n += (c.getRed() > 200 && c.getGreen() < 120 && c.getBlue() < 120) ? 1 : 0;
            }
        return n;
    };

    const auto empty = paintToImage (field);
    EXPECT_GT (countRed (empty), 10);
    EXPECT_TRUE (field.isPlaceholderShown());

    // Unfocused, the search field shows its placeholder too.
    field.placeholderOnlyWhenUnfocused = true;
    // Nothing has keyboard focus here, so the flag changes nothing yet.
    EXPECT_TRUE (field.isPlaceholderShown());
    EXPECT_GT (countRed (paintToImage (field)), 10);

    // setText with false sends no change message; the placeholder must still go at once.
    field.setText ("kick", false);
    EXPECT_FALSE (field.isPlaceholderShown());
    EXPECT_EQ (countRed (paintToImage (field)), 0);
}

TEST (PresetBrowserMetadataEditor, FillAndOutlineColours)
{
    PresetBrowserMetadataEditor field;
    field.setSize (100, 24);
    // The framework's own background and outlines are made transparent, so any colour found comes
    // from fillColour and outlineColour.
    field.setColour (juce::TextEditor::backgroundColourId, transparent);
    field.setColour (juce::TextEditor::outlineColourId, transparent);
    field.setColour (juce::TextEditor::focusedOutlineColourId, transparent);
    field.fillColour = juce::Colour (0xff102030);
    field.outlineColour = juce::Colour (0xffc0c0c0);

    const auto image = paintToImage (field);
    // (50, 12) is the middle of the 100 x 24 field, inside the fill.
    EXPECT_TRUE (pixelIs (image, 50, 12, juce::Colour (0xff102030), 2));
    // The outline is checked at the edge pixels 0 and 99 across and at the top row.
    EXPECT_TRUE (pixelIs (image, 0, 12, juce::Colour (0xffc0c0c0), 3));
    EXPECT_TRUE (pixelIs (image, 99, 12, juce::Colour (0xffc0c0c0), 3));
    EXPECT_TRUE (pixelIs (image, 50, 0, juce::Colour (0xffc0c0c0), 3));
    // Corner 5: the very corner is outside the rounded fill.
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 128);

    // A long placeholder is cut with an ellipsis inside (5, 0, width - 10, height).
    field.setPlaceholder (juce::String::repeatedString ("W", 100), juce::Colour (0xffff0000));
    const auto longHint = paintToImage (field);
    // Columns 1 to 3 and 96 to 98 lie in the 5-pixel margins on each side; a hundred W characters
    // are wider than the field, so red there would mean the text was not cut inside the margins.
    for (int y = 0; y < 24; ++y)
        for (int x : { 1, 2, 3, 96, 97, 98 })
        {
            const auto c = longHint.getPixelAt (x, y);
            EXPECT_FALSE (c.getRed() > 200 && c.getGreen() < 80) << x << ", " << y;
        }
}
