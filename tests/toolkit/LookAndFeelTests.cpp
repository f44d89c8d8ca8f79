/*
 * Tests for TavricLookAndFeel. The first two tests read its colour table, fonts and sizes
 * directly. Most of the others render one drawing method into an image through paintToImage and
 * check the pixels: exact colours with pixelIs, and ink extents with countInk and inkBounds, plus
 * the local maximumAlpha and darkest helpers. The expected coordinates encode the layout
 * arithmetic of each drawing method, so changing an inset or radius in the look-and-feel means
 * reworking the probes here. A few tests also set the public tuning fields tickOffsetY and
 * highlightAlpha before drawing.
 */
#include "toolkit/TavricFonts.h"
#include "toolkit/TavricLookAndFeel.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    // Same value as the popup text colour checked in SetsTheMakersColours. It is the expected ink
    // for the tick dot, the separator line and the toggle dot.
    const juce::Colour menuText { 0xff202020 };
    // Worked out: 0xd2 is 210, and 210 / 1.06 ≈ 198.1, which truncates to 198, or 0xc6.
    const juce::Colour menuHighlight { 0xffc6c6c6 }; // 0xffd2d2d2 darkened by 0.06

    // Google Test builds a new fixture for every TEST_F, so changes to lookAndFeel fields stay
    // inside the test that makes them.
    class LookAndFeelTest : public ::testing::Test
    {
    protected:
        // One popup-menu item of the given size, drawn into a transparent image.
        juce::Image drawItem (int width, int height, bool highlighted, bool active, bool ticked = false,
                              bool subMenu = false, const juce::String& text = "INPUT",
                              const juce::Drawable* icon = nullptr)
        {
            return paintToImage (width, height, [&] (juce::Graphics& g)
                                 {
                                     // Arguments after the bounds, in order: not a separator,
                                     // active, highlighted, ticked, has submenu, text, no
                                     // shortcut, icon, and no text colour override. The item fills
                                     // the whole image.
                                     lookAndFeel.drawPopupMenuItem (g, { 0, 0, width, height }, false, active, highlighted,
                                                                    ticked, subMenu, text, {}, icon, nullptr);
                                 });
        }

        TavricLookAndFeel lookAndFeel;
    };

    // The largest alpha among the pixels of the area.
    int maximumAlpha (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Starting at 0 makes an empty area, or one with no ink, return 0. The `<= 0` check in
        // MenuItemTextStartsRightOfTheTickSquare relies on this.
        int alpha = 0;

        // getBottom and getRight are exclusive, so the loops visit exactly the area's pixels.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                alpha = juce::jmax (alpha, (int) image.getPixelAt (x, y).getAlpha());

        return alpha;
    }

    // The darkest red channel among the pixels of the area.
    int darkest (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Starting at 255 means an empty area reports 255, the lightest value, rather than a false
        // dark result.
        int red = 255;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                red = juce::jmin (red, (int) image.getPixelAt (x, y).getRed());

        return red;
    }
}

TEST_F (LookAndFeelTest, SetsTheMakersColours)
{
    // Pairs of JUCE colour id and expected ARGB value. They are checked one by one, so each
    // mismatch is reported separately.
    const std::pair<int, juce::uint32> colours[] = {
        { juce::PopupMenu::backgroundColourId, 0x00000000 },
        { juce::PopupMenu::textColourId, 0xff202020 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xffd2d2d2 },
        { juce::PopupMenu::highlightedTextColourId, 0xff151515 },
        { juce::PopupMenu::headerTextColourId, 0xff202020 },
        { juce::Label::textColourId, 0xff202020 },
        { juce::Label::textWhenEditingColourId, 0xff202020 },
        { juce::ComboBox::textColourId, 0xffd2d2d2 },
        { juce::ComboBox::arrowColourId, 0xffd2d2d2 },
        { juce::BubbleComponent::backgroundColourId, 0xf2d2d2d2 },
        { juce::BubbleComponent::outlineColourId, 0x73969696 },
        { juce::TooltipWindow::backgroundColourId, 0xffd2d2d2 },
        { juce::TooltipWindow::textColourId, 0xff202020 },
        { juce::TextButton::buttonColourId, 0x80d2d2d2 },
        { juce::TextButton::buttonOnColourId, 0xff3b3b3b },
        { juce::TextButton::textColourOffId, 0xff000000 },
        { juce::TextButton::textColourOnId, 0xff202020 },
        { juce::ToggleButton::textColourId, 0xff202020 },
        { juce::ToggleButton::tickColourId, 0xff202020 },
        { juce::TextEditor::backgroundColourId, 0x00000000 },
        { juce::TextEditor::textColourId, 0xff202020 },
        { juce::TextEditor::outlineColourId, 0x00000000 },
        { juce::TextEditor::focusedOutlineColourId, 0x00000000 },
        { juce::TextEditor::highlightColourId, 0xffa1a1a1 },
        { juce::TextEditor::highlightedTextColourId, 0xff181818 },
        { juce::CaretComponent::caretColourId, 0xff535353 },
        { juce::ScrollBar::thumbColourId, 0xffa1a1a1 },
        { juce::ListBox::backgroundColourId, 0x00000000 },
        { juce::ListBox::textColourId, 0xff202020 },
        { juce::Slider::backgroundColourId, 0xff18191a },
        { juce::Slider::thumbColourId, 0xff788593 },
        { juce::Slider::trackColourId, 0xff35495e },
    };

    // The streamed hex id tells which entry failed, because the table's ids are otherwise
    // indistinguishable in the output.
    for (auto& [id, argb] : colours)
        EXPECT_EQ (lookAndFeel.findColour (id).getARGB(), argb) << "colour id 0x" << juce::String::toHexString (id);

   #if ! JUCE_LINUX
    // JUCE reports no native alert windows on Linux, whatever was asked for.
    EXPECT_TRUE (lookAndFeel.isUsingNativeAlertWindows());
   #endif
    // Constructing the look-and-feel does not install it as the global default.
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), &lookAndFeel);
}

TEST_F (LookAndFeelTest, FontsAndSizes)
{
    juce::TextButton button;
    // The combo box font depends on the component's name: "NoiseType" gets 16 and any other name
    // gets 14.
    juce::ComboBox noiseType ("NoiseType"), other ("Other");
    juce::Slider slider;
    // A vertical bar, 200 high. The minimum thumb size is asked of this bar.
    juce::ScrollBar bar (true);
    bar.setSize (10, 200);

    const auto popupFont = lookAndFeel.getPopupMenuFont();
    // Compared by pointer, so the font must hold the very typeface object returned by
    // getOpenSansRegular, not an equal copy.
    EXPECT_EQ (popupFont.getTypefacePtr().get(), getOpenSansRegular().get());
    EXPECT_EQ (popupFont.getHeight(), 16.0f);
    EXPECT_EQ (popupFont.getExtraKerningFactor(), 0.01f);

    const auto buttonFont = lookAndFeel.getTextButtonFont (button, 60);
    EXPECT_EQ (buttonFont.getTypefacePtr().get(), getOpenSansRegular().get());
    EXPECT_EQ (buttonFont.getHeight(), 16.0f);

    EXPECT_EQ (lookAndFeel.getComboBoxFont (noiseType).getHeight(), 16.0f);
    EXPECT_EQ (lookAndFeel.getComboBoxFont (other).getHeight(), 14.0f);
    EXPECT_EQ (lookAndFeel.getComboBoxFont (other).getTypefacePtr().get(), getOpenSansRegular().get());

    const auto sliderFont = lookAndFeel.getSliderPopupFont (slider);
    EXPECT_EQ (sliderFont.getTypefacePtr().get(), getOpenSansRegular().get());
    EXPECT_EQ (sliderFont.getHeight(), 14.0f);
    EXPECT_EQ (sliderFont.getExtraKerningFactor(), 0.01f);

    EXPECT_EQ (lookAndFeel.getMinimumScrollbarThumbSize (bar), 20);
    EXPECT_EQ (lookAndFeel.getDefaultMenuBarHeight(), 24);
    EXPECT_EQ (lookAndFeel.getPopupMenuBorderSize(), 2);
}

//==============================================================================
TEST_F (LookAndFeelTest, MenuItemHighlightGeometry)
{
    // Item 150 x 24: the highlight is (5, 3, 140, 18) with corners of radius 3.
    for (bool active : { true, false })
    {
        SCOPED_TRACE (active ? "active" : "inactive");
        // The text is empty, so every inked pixel here belongs to the highlight.
        const auto image = drawItem (150, 24, true, active, false, false, {});

        // The highlight (5, 3, 140, 18) covers x 5 to 144 and y 3 to 20, because 5 + 140 = 145 and
        // 3 + 18 = 21 are exclusive. These probes sit inside it, away from the corners.
        EXPECT_TRUE (pixelIs (image, 10, 12, menuHighlight));
        EXPECT_TRUE (pixelIs (image, 10, 3, menuHighlight));
        EXPECT_TRUE (pixelIs (image, 10, 20, menuHighlight));
        EXPECT_TRUE (pixelIs (image, 144, 12, menuHighlight));

        // Probes one pixel past each edge: x 4 and 145, and y 2 and 21.
        EXPECT_TRUE (pixelIs (image, 4, 12, transparent));
        EXPECT_TRUE (pixelIs (image, 145, 12, transparent));
        EXPECT_TRUE (pixelIs (image, 10, 2, transparent));
        EXPECT_TRUE (pixelIs (image, 10, 21, transparent));

        // Rounded corners.
        EXPECT_LT (image.getPixelAt (5, 3).getAlpha(), 200);
        EXPECT_LT (image.getPixelAt (144, 20).getAlpha(), 200);
    }
}

TEST_F (LookAndFeelTest, MenuItemTextStartsRightOfTheTickSquare)
{
    // r = (1, 1, 148, 22): the square is 22 wide, so the text box starts at 1 + 22 + 7.
    const auto image = drawItem (150, 24, false, true);
    // The ink here is only the "INPUT" text, because the item is neither highlighted nor ticked.
    const auto ink = inkBounds (image, transparent, 60);

    ASSERT_FALSE (ink.isEmpty());
    // The text box starts at x 30. The range up to 33 allows for the first glyph's side bearing.
    EXPECT_GE (ink.getX(), 30);
    EXPECT_LE (ink.getX(), 33);
    // The area spans x 0 to 28: the tick square and the gap before the text must be empty.
    EXPECT_LE (maximumAlpha (image, { 0, 0, 29, 24 }), 0);

    // In the text colour.
    EXPECT_LE (darkest (image, ink), 0x24);
}

TEST_F (LookAndFeelTest, InactiveItemsDrawAtThirtyPercent)
{
    const auto active = drawItem (150, 24, false, true);
    const auto inactive = drawItem (150, 24, false, false);

    EXPECT_GE (maximumAlpha (active, active.getBounds()), 250);
    // Inactive ink peaks at 30% of full opacity: 255 × 0.3 = 76.5, so 77 with a tolerance of 3.
    EXPECT_NEAR (maximumAlpha (inactive, inactive.getBounds()), 77, 3);

    // Highlighted but inactive: the highlight stays, the text above it fades.
    const auto highlightedInactive = drawItem (150, 24, true, false);
    const auto highlightedActive = drawItem (150, 24, true, true);
    // Spans x 30 to 109 and y 4 to 19, which lies inside the highlight. Pixels without text there
    // read as the highlight grey.
    const juce::Rectangle<int> textArea (30, 4, 80, 16);

    EXPECT_TRUE (pixelIs (highlightedInactive, 10, 12, menuHighlight));
    EXPECT_LE (darkest (highlightedActive, textArea), 0x30);
    // Over the 0xc6 highlight, faded text can only lighten the mix. So the inactive text's darkest
    // red stays at 0x80 or above, while the active text reaches 0x30 or below.
    EXPECT_GE (darkest (highlightedInactive, textArea), 0x80);
}

TEST_F (LookAndFeelTest, TickDotOrIcon)
{
    // The dot's box starts at (20 x 0.5 + 4, 20 x 0.5 - 2) and is 6 x 6.
    const auto ticked = drawItem (150, 24, false, true, true, false, {});
    // 20 × 0.5 + 4 = 14 and 20 × 0.5 − 2 = 8, so the dot covers x 14 to 19 and y 8 to 13. These
    // two probes lie inside it, with a tolerance of 8 for antialiasing.
    EXPECT_TRUE (pixelIs (ticked, 16, 10, menuText, 8));
    EXPECT_TRUE (pixelIs (ticked, 17, 11, menuText, 8));
    // x 12 and 22 fall left and right of the dot, and y 6 falls above it.
    EXPECT_TRUE (pixelIs (ticked, 12, 11, transparent));
    EXPECT_TRUE (pixelIs (ticked, 22, 11, transparent));
    EXPECT_TRUE (pixelIs (ticked, 17, 6, transparent));

    // Shifts the dot down by 4, to y 12 to 17. Row 15 is then inside it and row 9 above it.
    lookAndFeel.tickOffsetY = 4.0f;
    const auto lowered = drawItem (150, 24, false, true, true, false, {});
    EXPECT_TRUE (pixelIs (lowered, 17, 15, menuText, 8));
    EXPECT_TRUE (pixelIs (lowered, 17, 9, transparent));
    lookAndFeel.tickOffsetY = 0.0f;

    // A ticked item with an icon shows the icon and no dot.
    juce::DrawableRectangle icon;
    // A 12 × 12 square filled with red. Its placement inside the tick square is what the counts
    // below check.
    icon.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 12.0f, 12.0f)));
    icon.setFill (juce::Colours::red);

    const auto withIcon = drawItem (150, 24, false, true, true, false, {}, &icon);
    EXPECT_TRUE (pixelIs (withIcon, 17, 11, juce::Colours::red));
    // The two counts are equal only if every inked pixel lies within x 9 to 22 and y 5 to 18. So
    // no dot, and nothing else, is drawn outside the icon's box.
    EXPECT_EQ (countInk (withIcon, transparent, 24, { 0, 0, 150, 24 }),
               countInk (withIcon, transparent, 24, { 9, 5, 14, 14 }));
}

TEST_F (LookAndFeelTest, SubmenuArrowAtTheRightEnd)
{
    const auto plain = drawItem (150, 24, false, true, false, false, {});
    const auto withArrow = drawItem (150, 24, false, true, false, true, {});
    // The last 30 columns, x 120 to 149, where only the submenu arrow may draw.
    const juce::Rectangle<int> rightEnd (120, 0, 30, 24);

    EXPECT_EQ (countInk (plain, transparent, 24, rightEnd), 0);
    EXPECT_GT (countInk (withArrow, transparent, 24, rightEnd), 10);

    // Pointing right, ending 5 pixels in from the item's inner edge.
    const auto arrow = inkBounds (withArrow, transparent, 60);
    EXPECT_LE (arrow.getRight(), 145);
    // Centred vertically: the item is 24 high, so its centre is at 12.
    EXPECT_NEAR (arrow.getCentreY(), 12, 1);
}

TEST_F (LookAndFeelTest, SeparatorIsOneFaintRow)
{
    // 10 high (no standard height): round (4.5) rows are skipped, then one row.
    const auto image = paintToImage (150, 10, [&] (juce::Graphics& g)
                                     {
                                         // The first flag marks the item as a separator. Every
                                         // other flag is off and there is no text or icon.
                                         lookAndFeel.drawPopupMenuItem (g, { 0, 0, 150, 10 }, true, true, false, false,
                                                                        false, {}, {}, nullptr, nullptr);
                                     });

    const auto line = menuText.withAlpha ((juce::uint8) 0x4c);
    // Row 4 carries the line from x 5 to x 144, in the text colour at alpha 0x4c, with a tolerance
    // of 6.
    EXPECT_TRUE (pixelIs (image, 5, 4, line, 6));
    EXPECT_TRUE (pixelIs (image, 144, 4, line, 6));
    EXPECT_TRUE (pixelIs (image, 4, 4, transparent));
    EXPECT_TRUE (pixelIs (image, 145, 4, transparent));
    // Exactly 145 − 5 = 140 inked pixels means one row from x 5 to x 144, and nothing else drawn.
    EXPECT_EQ (countInk (image, transparent, 2), 140);
}

TEST_F (LookAndFeelTest, SectionHeaderInBoldAtTheBottomLeft)
{
    const auto image = paintToImage (150, 30, [&] (juce::Graphics& g)
                                     { lookAndFeel.drawPopupMenuSectionHeader (g, { 0, 0, 150, 30 }, "HEADER"); });

    const auto ink = inkBounds (image, transparent, 60);
    ASSERT_FALSE (ink.isEmpty());
    // The text starts no further left than the 12-pixel indent.
    EXPECT_GE (ink.getX(), 12);
    EXPECT_LE (ink.getBottom(), 24);   // within the top 0.8 of the area
    EXPECT_GE (ink.getBottom(), 20);   // and at its bottom
}

// The header JUCE draws for a menu section is the items' Open Sans, in its
// bold face: the same text set directly in that face gives the same pixels.
TEST_F (LookAndFeelTest, SectionHeaderKeepsTheItemsTypeface)
{
    for (const auto* text : { "Move To...", "HEADER" })
    {
        SCOPED_TRACE (text);
        const auto header = paintToImage (150, 30, [&] (juce::Graphics& g)
                                          {
                                              lookAndFeel.drawPopupMenuSectionHeaderWithOptions (g, { 0, 0, 150, 30 }, text,
                                                                                                 juce::PopupMenu::Options());
                                          });
        const auto reference = paintToImage (150, 30, [&] (juce::Graphics& g)
                                             {
                                                 g.setColour (juce::Colour (0xff202020));
                                                 g.setFont (makeOpenSansFont (16.0f, true));
                                                 // Rebuilds the header layout by hand: x 12, a width
                                                 // of 134, a height of 24 (0.8 × 30), bottom-left
                                                 // justification, at most one line. The colour is the
                                                 // header text colour from the table.
                                                 g.drawFittedText (text, 12, 0, 134, 24, juce::Justification::bottomLeft, 1);
                                             });

        EXPECT_GT (countInk (header, transparent), 20);
        // A tolerance of 0 requires identical pixels, so font, colour and placement must all match
        // the reference.
        EXPECT_TRUE (imagesMatch (header, reference, 0));
        // Compares names, not pointers: the bold face and the popup font's regular face share one
        // typeface name.
        EXPECT_EQ (getOpenSansBold()->getName(), lookAndFeel.getPopupMenuFont().getTypefacePtr()->getName());
    }
}

TEST_F (LookAndFeelTest, MenuBackgroundIsARoundedGreyPanel)
{
    // Whatever was there before is cleared first.
    auto image = paintToImage (100, 60, [&] (juce::Graphics& g) { lookAndFeel.drawPopupMenuBackground (g, 100, 60); },
                               juce::Colours::red);

    // The centre shows the panel grey at full opacity.
    EXPECT_TRUE (pixelIs (image, 50, 30, juce::Colour (0xffd2d2d2)));
    // The corner is rounded off: it is partly transparent and no longer red.
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 200);
    EXPECT_NE (image.getPixelAt (0, 0).getRed(), 255);

    // The outline darkens the edge.
    EXPECT_LT (image.getPixelAt (50, 0).getRed(), 0xd2 - 8);
    EXPECT_LT (image.getPixelAt (0, 30).getRed(), 0xd2 - 8);

    // highlightAlpha scales the panel's opacity: with 0.5, the centre becomes the same grey at
    // half alpha. This image is painted without the red fill.
    lookAndFeel.highlightAlpha = 0.5f;
    image = paintToImage (100, 60, [&] (juce::Graphics& g) { lookAndFeel.drawPopupMenuBackground (g, 100, 60); });
    EXPECT_TRUE (pixelIs (image, 50, 30, juce::Colour (0xffd2d2d2).withAlpha (0.5f)));
}

TEST_F (LookAndFeelTest, SomeMethodsDrawNothing)
{
    juce::ComboBox box;
    const auto image = paintToImage (60, 40, [&] (juce::Graphics& g)
                                     {
                                         lookAndFeel.drawPopupMenuUpDownArrow (g, 60, 40, true);
                                         lookAndFeel.drawComboBox (g, 60, 40, true, 0, 0, 60, 40, box);
                                         lookAndFeel.drawResizableFrame (g, 60, 40, juce::BorderSize<int> (4));
                                     });

    // With a threshold of 0, any drawn pixel would count: the three overrides must leave the image
    // untouched.
    EXPECT_EQ (countInk (image, transparent, 0), 0);
}

//==============================================================================
TEST_F (LookAndFeelTest, PopupParentRule)
{
    // Builds the chain a > b > c > d, with both named components as children of d.
    juce::Component a, b, c, d, materialSwitch ("MaterialSwitch"), other ("Other"), fallback;
    a.addChildComponent (b);
    b.addChildComponent (c);
    c.addChildComponent (d);
    d.addChildComponent (materialSwitch);
    d.addChildComponent (other);

    auto parentFor = [&] (juce::Component* target)
    {
        return lookAndFeel.getParentComponentForMenuOptions (
            juce::PopupMenu::Options().withParentComponent (&fallback).withTargetComponent (target));
    };

    // For "MaterialSwitch", the parent is the fourth ancestor up: d, c, b, then a.
    EXPECT_EQ (parentFor (&materialSwitch), &a);    // four ancestors: the fourth
    EXPECT_EQ (parentFor (&other), &d);             // any other name: the parent

    juce::Component shallowParent, shallowTop, shallowSwitch ("MaterialSwitch");
    shallowTop.addChildComponent (shallowParent);
    shallowParent.addChildComponent (shallowSwitch);
    // With only two ancestors there is no fourth, so the rule falls back to the direct parent.
    EXPECT_EQ (parentFor (&shallowSwitch), &shallowParent); // two ancestors: the parent

    juce::Component loose;
    // A target with no parent, or no target at all, yields the options' own parent component. With
    // neither set, the result is nullptr.
    EXPECT_EQ (parentFor (&loose), &fallback);
    EXPECT_EQ (parentFor (nullptr), &fallback);
    EXPECT_EQ (lookAndFeel.getParentComponentForMenuOptions (juce::PopupMenu::Options()), nullptr);
}

TEST_F (LookAndFeelTest, ComboBoxPopupOptions)
{
    juce::Component parent;
    juce::ComboBox noiseType ("NoiseType"), plain;
    parent.addAndMakeVisible (noiseType);
    parent.addAndMakeVisible (plain);
    noiseType.setSize (120, 24);
    plain.setSize (90, 24);

    juce::Label label;
    label.setSize (80, 21);

    const auto one = lookAndFeel.getOptionsForComboBoxPopupMenu (noiseType, label);
    EXPECT_EQ (one.getTargetComponent(), &noiseType);
    // "NoiseType" boxes get a single column, and other names get two.
    EXPECT_EQ (one.getMaximumNumColumns(), 1);
    // The minimum width follows each box's own width: 120 here and 90 below. The item height
    // follows the label's height of 21.
    EXPECT_EQ (one.getMinimumWidth(), 120);
    EXPECT_EQ (one.getStandardItemHeight(), 21);
    // The box is empty and nothing is selected, so the expected value is 0.
    EXPECT_EQ (one.getItemThatMustBeVisible(), 0);
    EXPECT_TRUE (one.getTargetScreenArea().isEmpty()); // the mouse position, not the box

    const auto two = lookAndFeel.getOptionsForComboBoxPopupMenu (plain, label);
    EXPECT_EQ (two.getMaximumNumColumns(), 2);
    EXPECT_EQ (two.getMinimumWidth(), 90);

    // The box's text takes its whole width.
    juce::Label text;
    lookAndFeel.positionComboBoxText (plain, text);
    // The 90 × 24 box puts the label at x 1 and y 1, with a height of 24 − 2 = 22. The width stays
    // 90.
    EXPECT_EQ (text.getBounds(), juce::Rectangle<int> (1, 1, 90, 22));
    EXPECT_EQ (text.getFont().getTypefacePtr().get(), getOpenSansRegular().get());
    EXPECT_EQ (text.getFont().getHeight(), 14.0f);
}

//==============================================================================
TEST_F (LookAndFeelTest, TooltipPlacementAroundThePoint)
{
    const juce::Rectangle<int> parent (0, 0, 800, 600);
    const juce::String tip = "Resonance of the bands";

    const auto belowRight = lookAndFeel.getTooltipBounds (tip, { 100, 100 }, parent);
    // Below and right of the point: the tooltip's origin is 24 to the right and 6 below (100,
    // 100).
    EXPECT_EQ (belowRight.getPosition(), juce::Point<int> (124, 106));

    // Right of and below the centre: up and to the left of the point.
    const auto aboveLeft = lookAndFeel.getTooltipBounds (tip, { 600, 500 }, parent);
    // Mirrored placement: the right edge sits 12 left of the point and the bottom edge 6 above it.
    EXPECT_EQ (aboveLeft.getRight(), 600 - 12);
    EXPECT_EQ (aboveLeft.getBottom(), 500 - 6);
    EXPECT_EQ (aboveLeft.withZeroOrigin(), belowRight.withZeroOrigin());

    // The padding around the laid-out text.
    const auto layout = layoutTooltipText (tip, juce::Colours::black);
    // The bounds are the text layout plus 18 across and 9 down, truncated to int.
    EXPECT_EQ (belowRight.getWidth(), (int) (layout.getWidth() + 18.0f));
    EXPECT_EQ (belowRight.getHeight(), (int) (layout.getHeight() + 9.0f));

    // Kept inside the parent area.
    for (auto point : { juce::Point<int> (2000, 100), juce::Point<int> (-50, 700), juce::Point<int> (399, 299) })
        EXPECT_TRUE (parent.contains (lookAndFeel.getTooltipBounds (tip, point, parent)));

    // Long texts wrap at 400.
    const auto wrapped = lookAndFeel.getTooltipBounds (juce::String::repeatedString ("wrap me ", 40), { 10, 10 }, parent);
    // The text wraps at 400 wide, so the width stays within 400 plus the 18 of padding, and the
    // extra lines add height.
    EXPECT_LE (wrapped.getWidth(), 400 + 18);
    EXPECT_GT (wrapped.getHeight(), belowRight.getHeight());
}

TEST_F (LookAndFeelTest, TooltipDrawing)
{
    const auto image = paintToImage (120, 30, [&] (juce::Graphics& g) { lookAndFeel.drawTooltip (g, "tip", 120, 30); });

    // A pixel near the left edge shows the opaque tooltip grey, and the corner is rounded off.
    EXPECT_TRUE (pixelIs (image, 4, 15, juce::Colour (0xffd2d2d2)));
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 200);
    EXPECT_LE (darkest (image, { 40, 5, 40, 20 }), 0x40); // the text, in 0xff202020
}

//==============================================================================
TEST_F (LookAndFeelTest, TextButtonBody)
{
    juce::TextButton button;
    button.setSize (100, 30);
    const auto colour = juce::Colour (0x80d2d2d2);

    struct Case
    {
        // The state to draw and the expected centre pixel: alpha and grey level.
        bool enabled, highlighted;
        juce::uint8 alpha, grey;
    };

    const Case cases[] = {
        { true, false, 115, 0xd2 },  // 0x80 x 0.9
        { false, false, 64, 0xd2 },  // 0x80 x 0.5
        { true, true, 115, 182 },    // darkened by 0.15
    };

    for (auto& c : cases)
    {
        button.setEnabled (c.enabled);
        const auto image = paintToImage (100, 30, [&] (juce::Graphics& g)
                                         { lookAndFeel.drawButtonBackground (g, button, colour, c.highlighted, false); });

        // A tolerance of 4 absorbs rounding in the blended alpha.
        EXPECT_TRUE (pixelIs (image, 50, 15, juce::Colour (c.grey, c.grey, c.grey, c.alpha), 4));
        // The left edge at mid height is the dark, mostly opaque outline. The corner at (0, 0) is
        // mostly clear.
        EXPECT_GT (image.getPixelAt (0, 15).getAlpha(), 100);   // the black outline
        EXPECT_LT (image.getPixelAt (0, 15).getRed(), 0x40);
        EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 60);     // rounded corner
    }

    // Connected on the left and top: that corner is square.
    button.setEnabled (true);
    // Connected edges square off the corner where they meet: top-left becomes opaque, while
    // bottom-right stays rounded.
    button.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnTop);
    const auto connected = paintToImage (100, 30, [&] (juce::Graphics& g)
                                         { lookAndFeel.drawButtonBackground (g, button, colour, false, false); });
    EXPECT_GT (connected.getPixelAt (0, 0).getAlpha(), 100);
    EXPECT_LT (connected.getPixelAt (99, 29).getAlpha(), 60);

    // Nothing for a button without size.
    button.setSize (1, 1);
    const auto empty = paintToImage (4, 4, [&] (juce::Graphics& g)
                                     { lookAndFeel.drawButtonBackground (g, button, colour, false, false); });
    // Drawn into a 4 × 4 image, a 1 × 1 button must leave no ink at all.
    EXPECT_EQ (countInk (empty, transparent, 0), 0);
}

TEST_F (LookAndFeelTest, ToggleButtonTickBox)
{
    juce::ToggleButton toggle ("SOFT CLIP");
    toggle.setSize (200, 24);

    for (bool on : { false, true })
    {
        toggle.setToggleState (on, juce::dontSendNotification);
        const auto image = paintToImage (200, 24, [&] (juce::Graphics& g)
                                         { lookAndFeel.drawToggleButton (g, toggle, false, false); });

        // The box is 10.78 wide around (7.4, 12.5); the dot fills its middle when on.
        EXPECT_TRUE (pixelIs (image, 7, 12, on ? menuText : transparent, on ? 10 : 3));
        // The outline of the box puts more than 8 pixels into x 1 to 13, y 6 to 18, whether the
        // toggle is on or off.
        EXPECT_GT (countInk (image, transparent, 60, { 1, 6, 13, 13 }), 8);

        // The text follows the box.
        EXPECT_GE (inkBounds (image, transparent, 60).getRight(), 40);
        // Columns x 14 to 19 are empty: there is a gap between the box and the text, which still
        // reaches x 40 or beyond.
        EXPECT_EQ (countInk (image, transparent, 24, { 14, 0, 6, 24 }), 0);
    }
}

TEST_F (LookAndFeelTest, CornerGripFadesUnlessPointedAt)
{
    for (bool over : { false, true })
    {
        const auto image = paintToImage (20, 20, [&] (juce::Graphics& g) { lookAndFeel.drawCornerResizer (g, 20, 20, over, false); });

        // The grip is 0xff555555 at full alpha when pointed at, and at alpha 0x4c otherwise, with
        // a tolerance of 4.
        EXPECT_TRUE (pixelIs (image, 15, 15, juce::Colour (0xff555555).withAlpha ((juce::uint8) (over ? 0xff : 0x4c)), 4));
        // The grip stays off the top-left area and off the very last pixel of the corner.
        EXPECT_TRUE (pixelIs (image, 4, 4, transparent));
        EXPECT_TRUE (pixelIs (image, 19, 19, transparent));
    }
}
