/*
 * Checks that every text the About window draws comes out in the embedded face it is meant to
 * have. Each test paints a label or the bubble to an image and compares it pixel for pixel with a
 * reference drawn straight in that face. Each test builds a parent of the design size under the
 * toolkit look and adds the window as a hidden child covering it. It then shows the window, checks
 * it, and finally detaches the window and the look from the parent.
 */
#include "editor/AboutWindow.h"
#include "editor/PixelFont.h"
#include "toolkit/TavricFonts.h"
#include "toolkit/TavricLookAndFeel.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace kelvane;
using namespace kelvane::testing;

namespace
{
    // White background for every painted image, and the colour that countInk measures ink against.
    const juce::Colour aboutFontPaper = juce::Colours::white;

    // The face each About text is meant to be drawn in, made straight from
    // the embedded typeface: the reference every label must match.
    juce::Font intendedAboutFace (int index)
    {
        // Counting from the first credit label, even offsets (roles) are bold and odd offsets
        // regular. The name label is also bold; the notice label lies outside the range and is
        // regular.
        const bool bold = index == AboutWindow::nameLabel
                          || (index >= AboutWindow::firstCreditLabel && index < AboutWindow::noticeLabel
                              && (index - AboutWindow::firstCreditLabel) % 2 == 0);
        // The name label is 16 px, the version label 12 px, and every other label 14 px.
        const float height = index == AboutWindow::nameLabel ? 16.0f : index == AboutWindow::versionLabel ? 12.0f : 14.0f;

        // The reference is built from the typeface itself, not through any look and feel, so a
        // default face set on the look cannot leak into it.
        return juce::Font (bold ? tavric::getOpenSansBold() : tavric::getOpenSansRegular()).withHeight (height);
    }

    // The label's text as JUCE's label drawing lays it out, in the given font.
    juce::Image drawnLikeTheLabel (const juce::Label& label, const juce::Font& font)
    {
        // Repeats the label's own drawing steps with a chosen font, so any difference in the face
        // the label really uses shows up as differing pixels.
        return paintToImage (label.getWidth(), label.getHeight(), [&] (juce::Graphics& g)
                             {
                                 g.setColour (label.findColour (juce::Label::textColourId));
                                 g.setFont (font);
                                 const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
                                 // The line limit is the area height over the font height, at
                                 // least 1. For example, a 42 px area in a 14 px font allows 3
                                 // lines.
                                 g.drawFittedText (label.getText(), area, label.getJustificationType(),
                                                   juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                                                   label.getMinimumHorizontalScale());
                             },
                             aboutFontPaper);
    }
}

TEST (AboutFonts, EveryLabelDrawsInkInItsEmbeddedFace)
{
    // As the plug-in window holds it: under the editor's look, which the
    // window gives the pixel face as its default sans-serif.
    tavric::TavricLookAndFeel lookAndFeel;
    // With the pixel face as the default sans-serif, any label that fell back to the look's
    // default font would draw in the pixel face and fail the match below.
    lookAndFeel.setDefaultSansSerifTypeface (pixelTypeface());
    juce::Component parent;
    parent.setLookAndFeel (&lookAndFeel);
    parent.setSize (960, 530);

    AboutWindow about;
    // The window is added hidden; show() is what makes it visible.
    parent.addChildComponent (about);
    about.setBounds (parent.getLocalBounds());
    about.show();

    for (int index = 0; index < AboutWindow::labelCount; ++index)
    {
        auto& label = about.getLabel (index);
        SCOPED_TRACE (label.getText());

        // Drawn at scale 1.0 so its pixel grid lines up with the reference.
        const auto drawn = paintToImage (label, 1.0f, aboutFontPaper);

        // More than 40 ink pixels are required, so an empty label cannot pass by matching an
        // equally empty reference.
        EXPECT_GT (countInk (drawn, aboutFontPaper), 40);
        // A tolerance of 0 means every pixel must be identical.
        EXPECT_TRUE (imagesMatch (drawn, drawnLikeTheLabel (label, intendedAboutFace (index)), 0));
    }

    parent.removeChildComponent (&about);
    parent.setLookAndFeel (nullptr);
}

// Unlike the label test, no default face is set here: the bubble must choose the pixel face
// itself.
TEST (AboutFonts, TheBubbleDrawsInkInThePixelFace)
{
    tavric::TavricLookAndFeel lookAndFeel;
    juce::Component parent;
    parent.setLookAndFeel (&lookAndFeel);
    parent.setSize (960, 530);

    AboutWindow about;
    parent.addChildComponent (about);
    about.setBounds (parent.getLocalBounds());
    about.show();

    auto& bubble = about.getBubble();
    const auto text = bubble.getText();
    // Even before any click, the bubble already holds the text that the fourth logo click shows.
    ASSERT_EQ (text, "You are uncommonly curious!");
    const auto drawn = paintToImage (bubble, 1.0f, aboutFontPaper);

    // The bubble with no text, and the text drawn over it straight in the pixel face.
    bubble.setText ({});
    const auto withoutText = paintToImage (bubble, 1.0f, aboutFontPaper);
    bubble.setText (text);

    // The reference is drawn on a copy, so withoutText stays blank for the ink count below.
    auto reference = withoutText.createCopy();
    {
        juce::Graphics g (reference);
        g.setColour (bubble.findColour (juce::TooltipWindow::textColourId));
        g.setFont (juce::Font (pixelTypeface()).withHeight (14.0f));
        // The text is centred, allows up to 2 lines and has no horizontal squeeze (scale 1.0).
        g.drawFittedText (text, bubble.getLocalBounds(), juce::Justification::centred, 2, 1.0f);
    }

    // The bubble's fill is sampled at its centre, where the empty bubble has no ink.
    const auto fill = withoutText.getPixelAt (bubble.getWidth() / 2, bubble.getHeight() / 2);
    // Shrinking by 4 keeps the bubble's edge out of the count. The empty bubble must show zero
    // ink, so the ink counted next comes from the text alone.
    EXPECT_EQ (countInk (withoutText, fill, 24, bubble.getLocalBounds().reduced (4)), 0);
    EXPECT_GT (countInk (drawn, fill, 24, bubble.getLocalBounds().reduced (4)), 100);
    EXPECT_TRUE (imagesMatch (drawn, reference, 0));

    parent.removeChildComponent (&about);
    parent.setLookAndFeel (nullptr);
}
