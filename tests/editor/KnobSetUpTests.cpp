/*
 * Tests the knob set-up the plug-in window uses. makeKnobStyle turns a foreground and a secondary
 * colour into a flat-disc tavric::KnobStyle. setUpKnob gives a TavricKnob its pixel fonts, inline
 * value editing, scale 2, lock icon placement, listeners and mouse-button swap. Style tests
 * compare each member and sample painted pixels at radii derived from the style's fractions.
 * Set-up tests call setUpKnob both before and after setStyle or setup, so either order must leave
 * the settings in place. The last test paints the knob three ways per value and per text, proving
 * the value text and the pointer never share a pixel.
 */
#include "editor/KnobSetUp.h"
#include "editor/PixelFont.h"
#include "toolkit/TavricLookAndFeel.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

namespace knob_set_up_tests
{
    using namespace kelvane;

    // Foreground and secondary colours passed to makeKnobStyle; every colour member below must
    // equal one of these or be fully transparent.
    const juce::Colour F (0xff3dc437), S (0xff102a14);
    const juce::Colour none = juce::Colours::transparentBlack;

    // Counts slider callbacks, so a listener registered twice would show as two changes for one
    // setValue.
    struct SliderCounter : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider*) override { ++changes; }
        int changes = 0;
    };

    // Counts action messages, so a duplicate registration shows as a second message for one send.
    struct ActionCounter : juce::ActionListener
    {
        void actionListenerCallback (const juce::String&) override { ++messages; }
        int messages = 0;
    };

    // What the window is to its knobs: both kinds of listener.
    struct WindowStandIn : juce::Slider::Listener, juce::ActionListener
    {
        void sliderValueChanged (juce::Slider*) override { ++changes; }
        void actionListenerCallback (const juce::String&) override { ++messages; }
        int changes = 0, messages = 0;
    };

    // A 0..1 float parameter at 0.5; the caller owns it and passes the raw pointer to the knob, so
    // it must outlive the knob's use of it.
    std::unique_ptr<juce::AudioParameterFloat> makeParameter()
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "Mix", 1 }, "Mix",
                                                            juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f);
    }

//==============================================================================
TEST (KnobStyleOfTheProduct, EveryChangedMember)
{
    const auto style = makeKnobStyle (F, S);

    // The knob sweeps from 0.76 pi to 2.24 pi, an arc of 1.48 pi; the float literals and the
    // double checks below are the same two angles in two forms.
    EXPECT_FLOAT_EQ (style.startAngle, 2.3876104f);
    EXPECT_FLOAT_EQ (style.endAngle, 7.0371675f);
    EXPECT_NEAR (style.startAngle, 0.76 * juce::MathConstants<double>::pi, 1.0e-6);
    EXPECT_NEAR (style.endAngle, 2.24 * juce::MathConstants<double>::pi, 1.0e-6);
    EXPECT_FALSE (style.showTicks);

    // End dots are off, but their radius, distance and colour still carry set values.
    EXPECT_FALSE (style.showEndDots);
    EXPECT_FLOAT_EQ (style.endDotRadius, 0.02f);
    EXPECT_FLOAT_EQ (style.endDotDistance, 0.515f);
    EXPECT_EQ (style.endDotColour, F);
    EXPECT_EQ (style.endDotShadowColour, none);

    // The body is a solid foreground disc at 0.8 of the size, 28 pixels of radius for a 70-pixel
    // knob, with no ring, shadow or gloss.
    EXPECT_FLOAT_EQ (style.bodyDiameter, 0.8f);
    EXPECT_FLOAT_EQ (style.bodyRingInset, 0.0f);
    EXPECT_FLOAT_EQ (style.bodyRingThickness, 0.0f);
    EXPECT_EQ (style.bodyShadowColour, none);
    EXPECT_EQ (style.bodyLightColour, F);
    EXPECT_EQ (style.bodyMidColour, F);
    EXPECT_EQ (style.bodyDarkColour, F);
    EXPECT_EQ (style.bodyRingColour, none);
    EXPECT_EQ (style.bodyRingHighlightColour, none);
    EXPECT_EQ (style.bodyOutlineColour, F);
    EXPECT_EQ (style.bodyGlossColour, none);

    // The arc is off; only its track colour and geometry are set.
    EXPECT_FALSE (style.showArc);
    EXPECT_FLOAT_EQ (style.arcInset, 0.08f);
    EXPECT_FLOAT_EQ (style.arcThickness, 0.04f);
    EXPECT_EQ (style.arcTrackColour, S);
    EXPECT_EQ (style.accentColour, F);
    EXPECT_EQ (style.accentShadowColour, none);
    EXPECT_EQ (style.accentGlowColour, none);

    // The cap sits 0.032 of the size inside the body's edge, 28 - 2.24 = 25.76 pixels, and is one
    // flat secondary colour.
    EXPECT_FLOAT_EQ (style.capInset, 0.032f);
    EXPECT_EQ (style.capLightColour, S);
    EXPECT_EQ (style.capMidColour, S);
    EXPECT_EQ (style.capDarkColour, S);
    EXPECT_EQ (style.capShadowColour, none);
    EXPECT_EQ (style.capRingColour, none);
    EXPECT_EQ (style.capOutlineColour, none);
    EXPECT_EQ (style.capGlossColour, none);

    EXPECT_TRUE (style.showValueText);
    EXPECT_FLOAT_EQ (style.valueTextInset, 0.1f);
    EXPECT_FLOAT_EQ (style.valueTextHeight, 0.15f);
    EXPECT_EQ (style.valueTextColour, F);
    EXPECT_EQ (style.valueTextShadowColour, none);

    // The pointer runs from 0.3 to 0.37 of the size from the centre, 21 to 25.9 pixels at size 70,
    // and is 0.056 x 70 = 3.92 pixels thick.
    EXPECT_FLOAT_EQ (style.pointerInnerRadius, 0.3f);
    EXPECT_FLOAT_EQ (style.pointerLength, 0.07f);
    EXPECT_FLOAT_EQ (style.pointerThickness, 0.056f);
    EXPECT_FLOAT_EQ (style.pointerTickGap, 0.31f);
    EXPECT_EQ (style.pointerColour, F);
    EXPECT_EQ (style.pointerShadowColour, none);
    EXPECT_EQ (style.pointerCoreColour, F);

    // No centre dot: radius 0 and every colour transparent.
    EXPECT_FALSE (style.showCentreDot);
    EXPECT_FLOAT_EQ (style.centreDotRadius, 0.0f);
    EXPECT_EQ (style.centreDotColour, none);
    EXPECT_EQ (style.centreDotLightColour, none);
    EXPECT_EQ (style.centreDotDarkColour, none);
    EXPECT_EQ (style.centreDotShadowColour, none);
    EXPECT_EQ (style.centreDotOutlineColour, none);
}

TEST (KnobStyleOfTheProduct, EverythingElseKeepsTheDefaults)
{
    // Default-constructed style, the reference for the members makeKnobStyle must leave alone.
    const tavric::KnobStyle defaults;

    // Two unrelated colour pairs: the non-colour members must not depend on which colours are
    // passed.
    for (auto [f, s] : { std::pair { F, S }, std::pair { juce::Colours::white, juce::Colours::black } })
    {
        const auto style = makeKnobStyle (f, s);

        // Size and tick count are checked against fixed numbers, not against the defaults.
        EXPECT_EQ (style.size, 70);
        EXPECT_EQ (style.tickCount, 25);
        EXPECT_EQ (style.ticksAvoidEndDots, defaults.ticksAvoidEndDots);
        EXPECT_EQ (style.tickEndMargin, defaults.tickEndMargin);
        EXPECT_EQ (style.tickOuterRadius, defaults.tickOuterRadius);
        EXPECT_EQ (style.tickLength, defaults.tickLength);
        EXPECT_EQ (style.tickThickness, defaults.tickThickness);
        EXPECT_EQ (style.tickHighlight, defaults.tickHighlight);
        EXPECT_EQ (style.tickColour, defaults.tickColour);
        EXPECT_EQ (style.tickShadowColour, defaults.tickShadowColour);
        EXPECT_FALSE (style.arcAsPath);
        EXPECT_FALSE (style.arcBipolar);
        EXPECT_TRUE (style.arcRoundedEnds);
    }

    // The colours come only from the two passed in.
    const auto other = makeKnobStyle (juce::Colours::white, juce::Colours::black);
    EXPECT_EQ (other.bodyLightColour, juce::Colours::white);
    EXPECT_EQ (other.capDarkColour, juce::Colours::black);
    EXPECT_EQ (other.arcTrackColour, juce::Colours::black);
    EXPECT_EQ (other.valueTextColour, juce::Colours::white);
}

TEST (KnobStyleOfTheProduct, AFlatDiscWithALargeCapAndAShortPointer)
{
    const auto style = makeKnobStyle (F, S);
    // The image is larger than the knob, so pixels just outside the 28-pixel body can be tested
    // for transparency.
    const auto image = kelvane::testing::paintToImage (72, 72, [&] (juce::Graphics& g)
                                                       { tavric::drawVectorKnob (g, { 0.0f, 0.0f, 72.0f, 72.0f }, 0.5f, style, true); });

    // s = 70, centre (36, 36); body radius 28, cap radius 25.76: a thin
    // foreground ring around a secondary cap.
    EXPECT_TRUE (kelvane::testing::pixelIs (image, 36, 50, S, 0));
    EXPECT_TRUE (kelvane::testing::pixelIs (image, 36, 36, S, 0));     // no centre dot
    // (9, 36) is 27 pixels from the centre, between the cap's 25.76 and the body's 28, so it falls
    // on the foreground ring.
    EXPECT_TRUE (kelvane::testing::pixelIs (image, 9, 36, F, 0));      // the rim, left
    EXPECT_TRUE (kelvane::testing::pixelIs (image, 36, 63, F, 3));     // the rim, bottom
    // (4, 36) and (36, 68) are 32 pixels out, past the body, where nothing may be painted.
    EXPECT_TRUE (image.getPixelAt (4, 36).isTransparent());            // no end dots, no ticks, no arc
    EXPECT_TRUE (image.getPixelAt (36, 68).isTransparent());

    // At the middle of the range the pointer stands straight up, from radius
    // 21 to 25.9 (inside the cap, near its rim).
    EXPECT_TRUE (kelvane::testing::pixelIs (image, 36, 36 - 23, F, 1));
    // Eight pixels to the left at the same height is about 24.35 from the centre, still inside the
    // cap and well off the 3.92-pixel pointer, so it shows the cap colour.
    EXPECT_TRUE (kelvane::testing::pixelIs (image, 36 - 8, 36 - 23, S, 0));
}

//==============================================================================
TEST (SetUpKnob, CaptionInlineEditingBubbleAndScale)
{
    // The window overload of setUpKnob takes one object as both the slider and the action
    // listener.
    WindowStandIn window;
    tavric::TavricKnob knob;
    // Set up before any parameter or style, as the window does, so every check below must already
    // hold on a bare knob.
    setUpKnob (knob, window, false);

    EXPECT_EQ (knob.captionFont.getTypefacePtr(), pixelTypeface());
    EXPECT_FLOAT_EQ (knob.captionFont.getHeight(), 14.0f);
    EXPECT_EQ (knob.captionLabel.getFont().getTypefacePtr(), pixelTypeface());

    // Inline editing with no popup parent: the value editor opens over the knob rather than as a
    // bubble in another component.
    EXPECT_EQ (knob.getValuePopupStyle(), tavric::ValuePopupStyle::inlineEdit);
    EXPECT_EQ (knob.popupParent, nullptr);
    EXPECT_FALSE (knob.addPopupsToParent);
    EXPECT_EQ (knob.editBubbleWidth, 70);
    EXPECT_EQ (knob.scale, 2);

    // Parameter and style come next, as the window gives them: a 70 x 70 knob
    // of 140 x 140 pixels.
    auto parameter = makeParameter();
    // setup after setUpKnob keeps scale 2: the frame is 140 pixels while the bounds and the draw
    // area stay at the 70-pixel size.
    knob.setup (parameter.get(), makeKnobStyle (F, S));
    EXPECT_EQ (knob.frameWidth, 140);
    EXPECT_EQ (knob.frameHeight, 140);
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (0, 0, 70, 70));
    EXPECT_EQ (knob.getDrawArea(), juce::Rectangle<float> (0.0f, 0.0f, 70.0f, 70.0f));

    // Edit Value opens the editor over the knob's face.
    knob.editValue();
    EXPECT_TRUE (knob.isInlineEditing());
    EXPECT_EQ (knob.findEditValueBubble(), nullptr);
    knob.closeValueEditor (0, true);
    EXPECT_FALSE (knob.isInlineEditing());
}

TEST (SetUpKnob, AStyledKnobIsRelaidAtScale2)
{
    juce::Component parent;
    tavric::TavricKnob knob;
    parent.addAndMakeVisible (knob);
    // Styled first, at the default scale, so the frame is still 70 pixels wide.
    knob.setStyle (makeKnobStyle (F, S), false);
    knob.setTopLeftPosition (30, 40);
    EXPECT_EQ (knob.frameWidth, 70);

    // setUpKnob on an already styled and placed knob re-lays the frame at scale 2 without moving
    // the top-left corner from (30, 40).
    setUpKnob (knob, nullptr, nullptr, false);
    EXPECT_EQ (knob.frameWidth, 140);
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (30, 40, 70, 70));
}

TEST (SetUpKnob, LockIconInTheParentOrInTheKnob)
{
    auto parameter = makeParameter();

    {
        juce::Component parent;
        parent.setSize (400, 300);
        tavric::TavricKnob knob;
        parent.addAndMakeVisible (knob);
        knob.setParameter (parameter.get());
        knob.setStyle (makeKnobStyle (F, S), false);
        // The parameter and the style together make the knob lockable; the icon checks below
        // depend on it.
        ASSERT_TRUE (knob.isLockable());
        knob.setTopLeftPosition (100, 50);

        setUpKnob (knob, nullptr, nullptr, false);
        EXPECT_EQ (knob.getLockIcon().getParentComponent(), &parent);
        // With a parent, the icon lives in the parent at 2 pixels in from the knob's corner, in
        // the parent's coordinates: (100, 50) + 2 = (102, 52).
        EXPECT_EQ (knob.getLockIcon().getBounds(), juce::Rectangle<int> (102, 52, 13, 13));

        knob.setLocked (true);
        EXPECT_TRUE (knob.getLockIcon().isVisible());
    }

    {
        tavric::TavricKnob knob;
        knob.setParameter (parameter.get());
        knob.setTopLeftPosition (100, 50);

        setUpKnob (knob, nullptr, nullptr, false);
        // Without a parent, the icon is the knob's own child, at (2, 2) in the knob's coordinates.
        EXPECT_EQ (knob.getLockIcon().getParentComponent(), &knob);
        EXPECT_EQ (knob.getLockIcon().getBounds(), juce::Rectangle<int> (2, 2, 13, 13));
    }
}

TEST (SetUpKnob, ListenersAddedOnceHoweverOftenItRuns)
{
    SliderCounter sliderListener;
    ActionCounter actionListener;
    tavric::TavricKnob knob;

    // Called twice with the same listeners; a second registration would double each count below.
    setUpKnob (knob, &sliderListener, &actionListener, false);
    setUpKnob (knob, &sliderListener, &actionListener, false);

    // A synchronous notification, so the count can be checked at once.
    knob.setValue (0.75, juce::sendNotificationSync);
    EXPECT_EQ (sliderListener.changes, 1);

    knob.sendActionMessage ("LockParameterUpdate");
    // Action messages arrive through the message loop: wait for the first, then run 50 ms more so
    // that any duplicate has time to arrive before counting.
    EXPECT_TRUE (kelvane::testing::runMessageLoopUntil ([&] { return actionListener.messages > 0; }));
    kelvane::testing::runMessageLoop (50);
    EXPECT_EQ (actionListener.messages, 1);

    // The window as both.
    WindowStandIn window;
    tavric::TavricKnob other;
    // Twice through the window overload, the second call with the swap on, and still one
    // registration of each kind.
    setUpKnob (other, window, false);
    setUpKnob (other, window, true);
    other.setValue (0.25, juce::sendNotificationSync);
    other.sendActionMessage ("LockParameterAll");
    EXPECT_TRUE (kelvane::testing::runMessageLoopUntil ([&] { return window.messages > 0; }));
    kelvane::testing::runMessageLoop (50);
    EXPECT_EQ (window.changes, 1);
    EXPECT_EQ (window.messages, 1);
}

TEST (SetUpKnob, CopiesTheMouseButtonSwap)
{
    tavric::TavricKnob knob;
    EXPECT_FALSE (knob.getSwapMouseButtons());

    setUpKnob (knob, nullptr, nullptr, true);
    EXPECT_TRUE (knob.getSwapMouseButtons());

    // Each call sets the swap to the flag it is given, so a later false turns it off again.
    setUpKnob (knob, nullptr, nullptr, false);
    EXPECT_FALSE (knob.getSwapMouseButtons());
}

TEST (SetUpKnob, TheValueFontIsThePixelFaceBeforeAndAfterItHasAParent)
{
    tavric::TavricLookAndFeel lookAndFeel;
    juce::Component parent;
    parent.setLookAndFeel (&lookAndFeel);

    tavric::TavricKnob knob;
    setUpKnob (knob, nullptr, nullptr, false);
    // The value font is already the pixel face before the knob has a parent or a look.
    EXPECT_EQ (knob.valueFont.getTypefacePtr(), pixelTypeface());

    // Into the window, under its look: still the pixel face.
    parent.addAndMakeVisible (knob);
    EXPECT_EQ (knob.valueFont.getTypefacePtr(), pixelTypeface());
    EXPECT_FLOAT_EQ (knob.valueFont.getHeight(), 14.0f);

    parent.removeChildComponent (&knob);
    parent.setLookAndFeel (nullptr);
}
}

namespace knob_set_up_tests
{
// The widest texts the window's knobs show, at every pointer angle: no pixel
// of the text is a pixel of the pointer.
TEST (SetUpKnob, TheValueTextStaysClearOfThePointer)
{
    // The parameter's text function returns whatever shown holds, so the same sample text is
    // displayed at every knob position.
    juce::String shown;
    juce::AudioParameterFloat parameter (juce::ParameterID { "Trip Speed", 1 }, "Trip Speed",
                                         juce::NormalisableRange<float> (0.0f, 1.0f), 0.18f,
                                         juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                                             [&shown] (float, int) { return shown; }));

    WindowStandIn window;
    tavric::TavricKnob knob;
    setUpKnob (knob, window, false);
    knob.setup (&parameter, makeKnobStyle (F, S));
    ASSERT_EQ (knob.getBounds(), juce::Rectangle<int> (0, 0, 70, 70));

    // The same knob with only its text, or only its pointer, over the disc.
    const auto look = makeKnobStyle (F, S);
    // withoutPointer shows only the text, withoutText only the pointer, and bare neither; each is
    // compared with bare to find which pixels the text or the pointer paints.
    auto withoutPointer = look;
    withoutPointer.pointerColour = withoutPointer.pointerCoreColour = none;
    auto withoutText = look;
    withoutText.valueTextColour = none;
    auto bare = withoutPointer;
    bare.valueTextColour = none;

    auto paintWith = [&] (const tavric::KnobStyle& style)
    {
        knob.setStyle (style, false);
        // Painted at scale 1 on black, one image pixel per knob pixel.
        return kelvane::testing::paintToImage (knob, 1.0f, juce::Colours::black);
    };

    for (const char* text : { "0.09 Hz", "2.00 kHz", "64 BARS", "-24.0 dB", "0.0 dB", "100%" })
    {
        shown = text;

        // Values from 0 to 1 in steps of 0.01, about a hundred pointer angles per text.
        for (float p = 0.0f; p <= 1.0f; p += 0.01f)
        {
            knob.setValue (p, juce::dontSendNotification);
            const auto base = paintWith (bare);
            const auto textOnly = paintWith (withoutPointer);
            const auto pointerOnly = paintWith (withoutText);

            int touching = 0, textInk = 0;
            for (int y = 0; y < base.getHeight(); ++y)
                for (int x = 0; x < base.getWidth(); ++x)
                {
                    // A pixel counts as drawn only when it differs from bare by more than the
                    // tolerance of 24, so faint antialiasing at the disc's edge does not count as
                    // ink.
                    const bool isText = ! kelvane::testing::coloursMatch (textOnly.getPixelAt (x, y), base.getPixelAt (x, y), 24);
                    const bool isPointer = ! kelvane::testing::coloursMatch (pointerOnly.getPixelAt (x, y), base.getPixelAt (x, y), 24);
                    textInk += isText ? 1 : 0;
                    touching += isText && isPointer ? 1 : 0;
                }

            // Over 30 pixels of text ink shows the text was really drawn, so zero overlap cannot
            // come from an empty paint.
            EXPECT_GT (textInk, 30) << text << " at " << p;
            EXPECT_EQ (touching, 0) << text << " at " << p;
        }
    }

    knob.setParameter (nullptr);
}
}
