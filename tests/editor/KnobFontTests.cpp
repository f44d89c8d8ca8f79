#include "editor/KnobSetUp.h"
#include "editor/PixelFont.h"
#include "toolkit/TavricLookAndFeel.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace knob_font_tests
{
    using namespace kelvane;
    using namespace kelvane::testing;

    const juce::Colour foreground = juce::Colours::white;
    const juce::Colour secondary = juce::Colours::black;

    std::unique_ptr<juce::AudioParameterFloat> makeParameter()
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "Resonance", 1 }, "Resonance",
                                                            juce::NormalisableRange<float> (0.0f, 100.0f), 42.0f);
    }

    // A knob as the window makes it, in the toolkit's look (the window's) or
    // with none at all (a knob that has no parent yet).
    struct SetUpKnob
    {
        explicit SetUpKnob (bool underToolkitLook)
        {
            if (underToolkitLook)
            {
                window.setLookAndFeel (&lookAndFeel);
                window.setSize (200, 200);
            }

            setUpKnob (knob, nullptr, nullptr, false);
            knob.setup (parameter.get(), makeKnobStyle (foreground, secondary));

            if (underToolkitLook)
                window.addAndMakeVisible (knob);
        }

        ~SetUpKnob()
        {
            window.removeChildComponent (&knob);
            window.setLookAndFeel (nullptr);
        }

        juce::String valueText() const { return parameter->getText (parameter->getValue(), 0).trim(); }

        tavric::TavricLookAndFeel lookAndFeel;
        juce::Component window;
        std::unique_ptr<juce::RangedAudioParameter> parameter = makeParameter();
        tavric::TavricKnob knob;
    };

    const char* lookName (bool underToolkitLook) { return underToolkitLook ? "under the toolkit's look" : "with no look"; }

TEST (KnobFonts, TheValueTextIsInThePixelFace)
{
    for (bool underToolkitLook : { true, false })
    {
        SCOPED_TRACE (lookName (underToolkitLook));
        SetUpKnob set (underToolkitLook);
        auto& knob = set.knob;
        ASSERT_EQ (knob.getBounds().getWidth(), 70);
        ASSERT_TRUE (set.valueText().isNotEmpty());

        const auto drawn = paintToImage (knob, 1.0f, secondary);

        // The same knob without its value, and the text written over it
        // directly in the pixel face: a 70 x 70 area, inset by 0.1 on each
        // side, text 0.15 of the area's height, narrowed to the circle the
        // pointer leaves free (radius 0.3 of 68, less half the pointer's
        // 0.056 x 68 and a pixel).
        auto style = knob.getStyle();
        style.showValueText = false;
        knob.setStyle (style, false);
        auto expected = paintToImage (knob, 1.0f, secondary);
        {
            auto font = juce::Font (pixelTypeface()).withHeight (10.5f);
            const float clear = 0.3f * 68.0f - 0.5f * 0.056f * 68.0f - 1.0f;
            const float room = 2.0f * std::sqrt (clear * clear - 5.25f * 5.25f);
            const float width = font.getStringWidthFloat (set.valueText());
            if (width > room)
                font = font.withHorizontalScale (room / width);

            juce::Graphics g (expected);
            g.setFont (font);
            g.setColour (foreground);
            g.drawText (set.valueText(), juce::Rectangle<float> (7.0f, 7.0f, 56.0f, 56.0f), juce::Justification::centred, false);
        }

        EXPECT_EQ (knob.valueFont.getTypefacePtr(), pixelTypeface());
        EXPECT_GT (countInk (drawn, secondary, 24, { 7, 25, 56, 20 }), 20);
        EXPECT_TRUE (imagesMatch (drawn, expected, 0));
    }
}

TEST (KnobFonts, TheCaptionIsInThePixelFace)
{
    for (bool underToolkitLook : { true, false })
    {
        SCOPED_TRACE (lookName (underToolkitLook));
        SetUpKnob set (underToolkitLook);
        auto& knob = set.knob;

        // The same knob with its value as a caption under it.
        knob.setValuePopupStyle (tavric::ValuePopupStyle::caption);
        knob.setup (set.parameter.get(), knob.getStyle());
        auto& caption = knob.captionLabel;
        caption.setColour (juce::Label::textColourId, foreground);
        ASSERT_TRUE (caption.isVisible());
        ASSERT_EQ (caption.getText(), knob.getTextFromValue (knob.getValue()));

        // The text as the pixel face itself draws it in such a label.
        juce::Label reference ({}, caption.getText());
        reference.setFont (juce::Font (pixelTypeface()).withHeight (14.0f));
        reference.setJustificationType (caption.getJustificationType());
        reference.setBorderSize (caption.getBorderSize());
        reference.setMinimumHorizontalScale (caption.getMinimumHorizontalScale());
        reference.setColour (juce::Label::textColourId, foreground);
        reference.setBounds (caption.getBounds());

        const auto drawn = paintToImage (caption, 1.0f, secondary);
        EXPECT_GT (countInk (drawn, secondary), 20);
        EXPECT_TRUE (imagesMatch (drawn, paintToImage (reference, 1.0f, secondary), 0));
    }
}

TEST (KnobFonts, TheInlineEditorIsInThePixelFace)
{
    for (bool underToolkitLook : { true, false })
    {
        SCOPED_TRACE (lookName (underToolkitLook));
        SetUpKnob set (underToolkitLook);
        auto& knob = set.knob;

        // Painting the value once sizes the value font, as before any edit.
        paintToImage (knob, 1.0f, secondary);
        knob.editValue();
        ASSERT_TRUE (knob.isInlineEditing());

        auto* editor = knob.captionLabel.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getFont().getTypefacePtr(), pixelTypeface());
        EXPECT_GT (countInk (paintToImage (*editor, 1.0f, secondary), secondary), 20);

        knob.closeValueEditor (0, true);
    }
}
}
