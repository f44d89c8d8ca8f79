/*
 * Tests small toolkit pieces. These are a label and a click area that take an optional mouse-down
 * function, and two rounded box classes compared for click interception, image caching and paint
 * layers. A loading overlay is checked for its dot animation, timer and painted veil, caption and
 * dashed frame. Generated artwork and the headless test display are checked as well. Appearance is
 * checked by painting into images and testing chosen pixels or ink bounds against expected
 * colours.
 */
#include "toolkit/LoadingOverlay.h"
#include "toolkit/SmallWidgets.h"
#include "toolkit/TavricLookAndFeel.h"
#include "toolkit/ToolkitArtwork.h"

#include "GuiTestSupport.h"
#include "TestDisplay.h"

#include <gtest/gtest.h>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    bool showsPointingHand (juce::Component& component)
    {
        // Cursors are compared by value against a fresh pointing-hand cursor.
        return component.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor);
    }
}

TEST (TavricLabel, ActsOnlyWithAFunction)
{
    TavricLabel label;
    label.setSize (80, 20);

    EXPECT_TRUE (label.getName().isEmpty());
    EXPECT_TRUE (label.getText().isEmpty());

    // Without a function, the label does not switch to the pointing hand, and mouseDown has
    // nothing to call.
    label.mouseEnter (mouseEventAt (label));
    label.mouseDown (mouseEventAt (label));
    EXPECT_FALSE (showsPointingHand (label));

    int clicks = 0;
    label.onMouseDown = [&] (const juce::MouseEvent& event)
    {
        EXPECT_EQ (event.eventComponent, &label);
        ++clicks;
    };

    // mouseEnter is called again after the function is set, since the cursor is checked on entry.
    label.mouseEnter (mouseEventAt (label));
    EXPECT_TRUE (showsPointingHand (label));

    label.mouseDown (mouseEventAt (label));
    EXPECT_EQ (clicks, 1);
}

TEST (TavricLabel, ReleasesItsFunctionWhenDestroyed)
{
    auto token = std::make_shared<int> (1);
    std::weak_ptr<int> watch = token;

    {
        TavricLabel label;
        // The only owner of the token moves into the lambda, so its expiry proves that destroying
        // the label destroys the function.
        label.onMouseDown = [token = std::move (token)] (const juce::MouseEvent&) {};
    }

    EXPECT_TRUE (watch.expired());
}

TEST (ClickArea, PointingHandAndClicks)
{
    ClickArea area;
    area.setSize (30, 30);
    // Unlike the label, the click area shows the pointing hand even before it has a function.
    EXPECT_TRUE (showsPointingHand (area));

    area.mouseDown (mouseEventAt (area)); // no function: nothing

    int clicks = 0;
    area.onMouseDown = [&] (const juce::MouseEvent&) { ++clicks; };
    area.mouseEnter (mouseEventAt (area));
    area.mouseDown (mouseEventAt (area));

    EXPECT_TRUE (showsPointingHand (area));
    EXPECT_EQ (clicks, 1);
}

TEST (ClickArea, InvisibleUnlessShown)
{
    ClickArea area;
    area.setSize (30, 20);
    // When showArea is off, nothing is painted at all.
    EXPECT_EQ (countInk (paintToImage (area), transparent, 0), 0);

    area.showArea = true;
    const auto image = paintToImage (area);
    // The fill reaches both the first and the last pixel, so it covers the whole area.
    EXPECT_TRUE (pixelIs (image, 0, 0, juce::Colour (0x33800080), 4));
    EXPECT_TRUE (pixelIs (image, 29, 19, juce::Colour (0x33800080), 4));
}

TEST (RoundedBox, PanelWithEdgeLineUnderTheOutline)
{
    RoundedBox box;
    TavricTopBox top;

    for (juce::Component* component : { static_cast<juce::Component*> (&box), static_cast<juce::Component*> (&top) })
    {
        bool self = true, children = true;
        component->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);
    }

    // Only RoundedBox sets a cached component image. TavricTopBox paints without one.
    EXPECT_NE (box.getCachedComponentImage(), nullptr);
    EXPECT_EQ (top.getCachedComponentImage(), nullptr);

    for (juce::Component* component : { static_cast<juce::Component*> (&box), static_cast<juce::Component*> (&top) })
    {
        component->setSize (60, 40);

        // Bright colours make each layer easy to find.
        auto setColours = [] (auto& b)
        {
            b.fillColour = juce::Colours::white;
            b.outlineColour = juce::Colours::blue;
            b.edgeColour = juce::Colours::red;
        };

        if (component == &box) setColours (box); else setColours (top);

        const auto image = paintToImage (*component);

        EXPECT_TRUE (pixelIs (image, 30, 20, juce::Colours::white));

        // The outline of (1, 1, 58, 37) is centred on y = 38, the edge's of
        // (1, 1, 58, 38) on y = 39: the edge shows as the last half row.
        EXPECT_GT (image.getPixelAt (30, 37).getBlue(), 100);
        EXPECT_GT (image.getPixelAt (30, 38).getBlue(), 100);
        // The edge shows at half alpha on row 39, the last row of the 40-pixel height.
        EXPECT_TRUE (pixelIs (image, 30, 39, juce::Colours::red.withAlpha ((juce::uint8) 0x80), 12));
        EXPECT_GT (image.getPixelAt (1, 20).getBlue(), 100);
        // The rounded corner leaves the very corner pixel transparent.
        EXPECT_TRUE (pixelIs (image, 0, 0, transparent));
    }
}

//==============================================================================
TEST (LoadingOverlay, DotsRunThroughOneTwoThreeAndNone)
{
    LoadingOverlay overlay;
    // Two full rounds of the four-step cycle show that it wraps from three dots back to none.
    const juce::String expected[] = { ".", "..", "...", "", ".", "..", "...", "" };

    for (auto& dots : expected)
    {
        overlay.timerCallback();
        EXPECT_EQ (overlay.dots, dots);
    }
}

TEST (LoadingOverlay, TheTimerMovesTheDots)
{
    LoadingOverlay overlay;
    overlay.startTimer (350);

    // Only the timer calls timerCallback here, so reaching ".." proves it has fired twice.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return overlay.dots == ".."; }));
    overlay.stopTimer();
}

TEST (LoadingOverlay, VeilCaptionAndDashedFrame)
{
    TavricLookAndFeel lookAndFeel;
    LoadingOverlay overlay;
    overlay.setLookAndFeel (&lookAndFeel);
    overlay.setSize (400, 200);

    const auto veil = juce::Colour (0x8cc9c9c9);
    const auto ink = juce::Colour (0xff3d3d3d);

    auto image = paintToImage (overlay);
    EXPECT_EQ (getLoadingCaption(), "LOADING");

    // Veil between the frame and the text.
    EXPECT_TRUE (pixelIs (image, 30, 30, veil));

    // The caption ends at w / 2 + 50, vertically around the middle.
    const auto caption = inkBounds (image.getClippedImage ({ 20, 20, 360, 160 }), veil, 60);
    ASSERT_FALSE (caption.isEmpty());
    EXPECT_LE (caption.getRight() + 20, 250);
    EXPECT_GE (caption.getRight() + 20, 240);
    EXPECT_GT (caption.getWidth(), 120);

    // The dashed frame: dashes and gaps 12 long along the top, 5 thick, from (7, 7).
    EXPECT_TRUE (pixelIs (image, 12, 7, ink));
    // Dashes and gaps are 12 pixels long: ink at x = 12, veil at 25 and ink again at 36.
    EXPECT_TRUE (pixelIs (image, 25, 7, veil, 6));
    EXPECT_TRUE (pixelIs (image, 36, 7, ink));
    // The frame is 5 pixels thick from y = 7, covering rows 7 to 11, so row 12 shows the veil.
    EXPECT_TRUE (pixelIs (image, 12, 12, veil, 6));

    // Dots appear right of the caption.
    overlay.dots = "...";
    image = paintToImage (overlay);
    // The region starts at x = 252, just past the caption's right end of at most 250.
    EXPECT_GT (countInk (image, veil, 60, { 252, 80, 100, 40 }), 20);

    // The look-and-feel is detached before it is destroyed, because it is declared first and so
    // outlives the overlay.
    overlay.setLookAndFeel (nullptr);
}

//==============================================================================
TEST (Artwork, PadlockAndMenuIcons)
{
    const auto padlock = getPadlockImage();
    EXPECT_EQ (padlock.getWidth(), 64);
    EXPECT_EQ (padlock.getHeight(), 64);
    EXPECT_TRUE (padlock.hasAlphaChannel());
    EXPECT_TRUE (pixelIs (padlock, 0, 0, transparent));
    // The corner is transparent while the point lower in the middle is fully opaque.
    EXPECT_EQ (padlock.getPixelAt (32, 50).getAlpha(), 255);

    for (bool closed : { true, false })
    {
        auto icon = createMenuLockIcon (closed, juce::Colours::green);
        ASSERT_NE (icon, nullptr);

        const auto image = paintToImage (28, 32, [&] (juce::Graphics& g)
                                         { icon->drawWithin (g, { 0.0f, 0.0f, 28.0f, 32.0f }, juce::RectanglePlacement::centred, 1.0f); });

        EXPECT_TRUE (pixelIs (image, 5, 22, juce::Colours::green)); // the body, in the given colour

        // The count covers visible pixels with any red or blue. Zero means the icon is drawn only
        // in the given green.
        int otherColours = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (auto c = image.getPixelAt (x, y); c.getAlpha() > 8 && (c.getRed() > 8 || c.getBlue() > 8))
                    ++otherColours;

        EXPECT_EQ (otherColours, 0);
    }

    EXPECT_NE (createCornerGrip(), nullptr);
}

// A headless test program never reaches an X server, whatever DISPLAY said
// when it started (JUCE would take :0.0 for none).
TEST (TestDisplay, AHeadlessProgramReachesNoDisplay)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr);
    EXPECT_STREQ (std::getenv ("DISPLAY"), kelvane::testing::headlessDisplayName);
    EXPECT_TRUE (kelvane::testing::privateDisplayName().empty());
    EXPECT_TRUE (juce::Desktop::getInstance().isHeadless());
}
