/*
 * Exercises the value popups a TavricKnob raises over its popup parent, and the TavricBubble they
 * build on. The fixture puts a 70-pixel knob at (100, 100) in a 400 by 400 parent with the Tavric
 * look and feel and a percent parameter at 0.3, so every popup text starts as "30%". Tests call
 * the knob's mouse handlers directly. They use runMessageLoopUntil wherever a fade, a delayed hide
 * or a deferred delete finishes on the message loop. The last two tests check the bubble alone:
 * its arrow layout and the change message it sends when hidden.
 */
#include "toolkit/TavricBubble.h"
#include "toolkit/TavricFonts.h"
#include "toolkit/TavricKnob.h"
#include "toolkit/TavricKnobPopups.h"
#include "toolkit/TavricLookAndFeel.h"

#include "GuiTestSupport.h"
#include "ParameterWidgetSupport.h"

#include <gtest/gtest.h>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    using Mods = juce::ModifierKeys;

    // Members are built in declaration order, so host exists before mix is added to it. They are
    // destroyed in reverse, so the knob goes before the parent it sits in, and the look and feel
    // outlives the parent.
    class KnobPopupTest : public ::testing::Test
    {
    protected:
        KnobPopupTest()
        {
            // The look and feel is set on the parent, so the knob and any popup placed in the
            // parent take its fonts and colours.
            parent.setLookAndFeel (&lookAndFeel);
            parent.setSize (400, 400);
            parent.addAndMakeVisible (knob);
            knob.setBounds (100, 100, 70, 70);
            // Popups are added to this component; a later test sets it to null and checks that
            // popups then get no parent.
            knob.popupParent = &parent;
            knob.setParameter (&mix);
        }

        // Clearing the look and feel here runs before the members are destroyed, so the parent
        // never points at a destroyed lookAndFeel.
        ~KnobPopupTest() override { parent.setLookAndFeel (nullptr); }

        // A whole press and release at the knob centre, with no buttons held on the release.
        void click()
        {
            knob.mouseDown (mouseEventAt (knob, knobCentre));
            knob.mouseUp (mouseEventAt (knob, knobCentre, Mods()));
        }

        ParameterHost host;
        TavricParameterFloat& mix = host.add (makePercent ("Mix", 0.3f));
        TavricLookAndFeel lookAndFeel;
        juce::Component parent;
        TavricKnob knob;
    };
}

TEST_F (KnobPopupTest, ValueBubbleSizeAndPlace)
{
    knob.setValuePopupStyle (ValuePopupStyle::valueBubble);
    // Shows the bubble directly, without a mouse press, so its text, size and place can be
    // checked.
    knob.showValueBubble (false);

    auto* bubble = knob.findValueBubble();
    ASSERT_NE (bubble, nullptr);
    EXPECT_EQ (bubble->getParentComponent(), &parent);
    EXPECT_EQ (bubble->getText(), "30%");

    // The slider popup font is 14 high: 3 + 14 x 1.6 = 25; 21 wider than the text.
    const auto font = lookAndFeel.getSliderPopupFont (knob);
    ASSERT_EQ (font.getHeight(), 14.0f);
    const int textWidth = juce::roundToInt (font.getStringWidthFloat ("30%"));

    EXPECT_EQ (bubble->getHeight(), 25);
    EXPECT_EQ (bubble->getWidth(), textWidth + 21);
    // The bubble is centred under the knob: a text 24 wide would give 100 + (70 - 24 - 20) / 2 =
    // 113.
    EXPECT_EQ (bubble->getX(), 100 + (70 - textWidth - 20) / 2);
    // Five pixels below the knob's lower edge at 100 + 70 = 170.
    EXPECT_EQ (bubble->getY(), 100 + 70 + 5);

    // Its colours come from the knob: the bubble fill, the tooltip text.
    bubble->setAlpha (1.0f);
    // Alpha is set to 1 so the painting is not faded; the pixel at (4, 12) must match the fill,
    // and countInk must find more than 15 pixels against the fill, where the text is drawn.
    const auto image = paintToImage (*bubble);
    EXPECT_TRUE (pixelIs (image, 4, 12, juce::Colour (0xf2d2d2d2), 4));
    EXPECT_GT (countInk (image, juce::Colour (0xf2d2d2d2), 80), 15);

    knob.hideBubblePainting = true;
    // With hideBubblePainting set, the same bubble paints nothing: not one pixel counts against
    // transparent black, even at tolerance 0.
    EXPECT_EQ (countInk (paintToImage (*bubble), juce::Colours::transparentBlack, 0), 0);
}

TEST_F (KnobPopupTest, ValueBubbleFadesInOnPressAndGoesAfterRelease)
{
    knob.setValuePopupStyle (ValuePopupStyle::valueBubble);

    knob.mouseDown (mouseEventAt (knob, knobCentre));
    auto* bubble = knob.findValueBubble();
    ASSERT_NE (bubble, nullptr);
    EXPECT_TRUE (bubble->isVisible());
    // The press makes the bubble visible and it fades in; the loop waits until its alpha reaches
    // 0.94.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bubble->getAlpha() >= 0.94f; }));

    // Already shown: a further press changes the text, not the fade.
    knob.mouseDown (mouseEventAt (knob, knobCentre));
    EXPECT_GE (bubble->getAlpha(), 0.94f);

    knob.mouseUp (mouseEventAt (knob, knobCentre, Mods()));
    EXPECT_TRUE (bubble->isVisible()); // it stays for a while (500 ms)
    // After the release it hides on its own once the message loop has run long enough.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! bubble->isVisible(); }));

    // And comes back on the next press.
    knob.mouseDown (mouseEventAt (knob, knobCentre));
    EXPECT_TRUE (bubble->isVisible());
    knob.mouseUp (mouseEventAt (knob, knobCentre, Mods()));
}

TEST_F (KnobPopupTest, HoverBubbleShowsOnEnterAndGoesOnExit)
{
    knob.setValuePopupStyle (ValuePopupStyle::valueBubble);
    knob.bubbleOnHover = true;

    // With bubbleOnHover, entering the knob shows the bubble without a press, and leaving hides it
    // at once rather than after a delay.
    knob.mouseEnter (mouseEventAt (knob, knobCentre, Mods()));
    auto* bubble = knob.findValueBubble();
    ASSERT_NE (bubble, nullptr);
    EXPECT_TRUE (bubble->isVisible());

    knob.mouseExit (mouseEventAt (knob, knobCentre, Mods()));
    EXPECT_FALSE (bubble->isVisible());
}

TEST_F (KnobPopupTest, PopupDisplayShowsTheValueAndIsDeletedLater)
{
    knob.setValuePopupStyle (ValuePopupStyle::popupDisplay);

    knob.mouseDown (mouseEventAt (knob, knobCentre));
    auto* display = knob.findPopupDisplay();
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (display->getParentComponent(), &parent);
    EXPECT_TRUE (display->isVisible());
    EXPECT_EQ (display->getText(), "30%");
    // The popup display appears at once at alpha 0.95, with no fade to wait for.
    EXPECT_NEAR (display->getAlpha(), 0.95f, 0.01f);

    // Twenty-five pixels to the right move the value a tenth, 0.3 to 0.4, and the display text
    // follows during the drag.
    knob.mouseDrag (mouseEventAt (knob, knobCentre.translated (25.0f, 0.0f), Mods::leftButtonModifier, 1, true));
    EXPECT_EQ (display->getText(), "40%");

    knob.mouseUp (mouseEventAt (knob, knobCentre, Mods()));
    // The release does not delete the display at once; the deletion happens later on the message
    // loop, after which the knob finds no display.
    EXPECT_NE (knob.findPopupDisplay(), nullptr);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return knob.findPopupDisplay() == nullptr; }));
}

TEST_F (KnobPopupTest, WithoutPopupParentNothingReachesTheScreen)
{
    knob.popupParent = nullptr;

    // Each style is clicked in turn, so both kinds of popup get created while no parent is
    // available.
    for (int style : { ValuePopupStyle::popupDisplay, ValuePopupStyle::valueBubble })
    {
        knob.setValuePopupStyle (style);
        click();
    }

    // Both popups are still created and held by the knob; they are just not added to any
    // component.
    ASSERT_NE (knob.findPopupDisplay(), nullptr);
    ASSERT_NE (knob.findValueBubble(), nullptr);
    EXPECT_EQ (knob.findPopupDisplay()->getParentComponent(), nullptr);
    EXPECT_EQ (knob.findValueBubble()->getParentComponent(), nullptr);
}

TEST_F (KnobPopupTest, EditBubbleEscapeClosesWithoutAChange)
{
    knob.editValue();
    auto* bubble = knob.findEditValueBubble();
    ASSERT_NE (bubble, nullptr);
    EXPECT_TRUE (bubble->isVisible());

    // Escape after typing 90% discards the text: the bubble stays visible briefly, then hides, and
    // mix keeps 0.3.
    bubble->getEditor().setText ("90%");
    bubble->textEditorEscapeKeyPressed (bubble->getEditor());
    EXPECT_TRUE (bubble->isVisible()); // for another 250 ms
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! bubble->isVisible(); }));
    EXPECT_FLOAT_EQ (mix.getValue(), 0.3f);

    // Losing the focus closes it as well.
    knob.editValue();
    EXPECT_TRUE (bubble->isVisible());
    // The focus-lost handler is called directly instead of moving real keyboard focus.
    bubble->textEditorFocusLost (bubble->getEditor());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! bubble->isVisible(); }));

    // A press on the knob closes it too.
    knob.editValue();
    knob.mouseDown (mouseEventAt (knob, knobCentre));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! bubble->isVisible(); }));
    // The release completes the press, so the knob is not left in the middle of a drag.
    knob.mouseUp (mouseEventAt (knob, knobCentre, Mods()));
}

TEST_F (KnobPopupTest, WindowCallsThatCloseTheEditors)
{
    knob.editValue();
    auto* bubble = knob.findEditValueBubble();

    // With 0 and true the edit bubble hides at once; with 40 and false it is still visible right
    // after the call and hides later on the message loop.
    knob.closeValueEditor (0, true);
    EXPECT_FALSE (bubble->isVisible());

    knob.editValue();
    knob.closeValueEditor (40, false);
    EXPECT_TRUE (bubble->isVisible());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! bubble->isVisible(); }));

    knob.editValue();
    // scheduleEditBubbleHide also hides the bubble later, not at once.
    knob.scheduleEditBubbleHide();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! bubble->isVisible(); }));

    // The value bubble goes quickly when the mouse is elsewhere.
    knob.setValuePopupStyle (ValuePopupStyle::valueBubble);
    knob.showValueBubble (true);
    ASSERT_TRUE (knob.findValueBubble()->isVisible());
    knob.hideValueBubbleIfIdle();
    EXPECT_FALSE (knob.findValueBubble()->isVisible());
}

TEST_F (KnobPopupTest, EditBubbleEditorDrawsInTheEmbeddedFace)
{
    knob.editValue();
    auto& editor = knob.findEditValueBubble()->getEditor();

    // The editor uses the embedded Open Sans Regular typeface, compared by pointer, at the same
    // 14-pixel height as the slider popup font.
    EXPECT_EQ (editor.getFont().getTypefacePtr().get(), getOpenSansRegular().get());
    EXPECT_EQ (editor.getFont().getHeight(), 14.0f);
    // The editor spans the bubble's 70-pixel width, the knob's own, and its 28-pixel height, set 2
    // pixels above the bubble's top edge.
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, -2, 70, 28));
}

//==============================================================================
TEST (TavricBubble, ArrowGeometryIsLaidOutWithTheBubble)
{
    // Both bubbles get the same 210 by 40 size; bottom keeps the default arrow kind, while top
    // uses arrowKind 1, which moves the body down and puts the tip at the top edge.
    TavricBubble bottom (0.99f), top (0.99f);
    bottom.hasArrow = top.hasArrow = true;
    top.arrowKind = 1;

    bottom.setSize (210, 40);
    top.setSize (210, 40);
    top.resized();

    // Both bodies are 100 by 20, inset half a pixel. The bottom tip at y 30 lies 9.5 below the
    // body's lower edge at 20.5. The top body starts at 10.5 with its tip at y 0. Both tips sit at
    // x 12.5.
    EXPECT_EQ (bottom.bodyRect, juce::Rectangle<float> (0.5f, 0.5f, 100.0f, 20.0f));
    EXPECT_EQ (juce::Point<float> (bottom.tipX, bottom.tipY), juce::Point<float> (12.5f, 30.0f));
    EXPECT_EQ (top.bodyRect, juce::Rectangle<float> (0.5f, 10.5f, 100.0f, 20.0f));
    EXPECT_EQ (juce::Point<float> (top.tipX, top.tipY), juce::Point<float> (12.5f, 0.0f));

    // The arrow is drawn below the body, down to its tip.
    bottom.setAlpha (1.0f);
    const auto image = paintToImage (bottom);
    // The box at (8, 22), 10 by 7, spans x 8 to 18 and y 22 to 29, between the body and the tip
    // near x 12.5, so it must hold ink; the box at (40, 25) lies below the body away from the
    // arrow and must stay empty.
    EXPECT_GT (countInk (image, juce::Colours::transparentBlack, 40, { 8, 22, 10, 7 }), 5);
    EXPECT_EQ (countInk (image, juce::Colours::transparentBlack, 40, { 40, 25, 100, 15 }), 0);
}

TEST (TavricBubble, HidingSendsAChangeMessage)
{
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
        int changes = 0;
    };

    Counter counter;
    TavricBubble bubble (0.99f);
    bubble.addChangeListener (&counter);
    bubble.setSize (210, 40);
    bubble.setText ("You are uncommonly curious!");
    EXPECT_FALSE (bubble.isVisible());
    EXPECT_EQ (bubble.getAlpha(), 0.0f);

    // Transparent: nothing to hide.
    bubble.hide();
    // hide() on a bubble at alpha 0 sends nothing; running the loop gives any queued change
    // message the chance to arrive before the count is checked.
    runMessageLoop (20);
    EXPECT_EQ (counter.changes, 0);

    bubble.setAlpha (0.99f);
    bubble.setVisible (true);
    // A press on the visible bubble hides it at once. The change message comes later, because
    // ChangeBroadcaster delivers asynchronously, so the test waits for the count to reach 1.
    bubble.mouseDown (mouseEventAt (bubble));

    EXPECT_FALSE (bubble.isVisible());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return counter.changes == 1; }));
    bubble.removeChangeListener (&counter);
}
