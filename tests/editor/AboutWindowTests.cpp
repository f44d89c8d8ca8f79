/*
 * Tests the About window's layout, painting, texts, fonts and click behaviour. The window has a
 * 240 by 360 box centred in its parent, with labels, a logo strip and a speech bubble inside it.
 * The bubble's text follows the number of logo clicks, and both the window and the bubble fade.
 * Most tests use a fixture that mounts the window hidden in a 960 by 530 parent under the toolkit
 * look. Clicks are sent straight to mouseDown with made-up events. Fades are awaited by running
 * the message loop until the alpha or visibility has changed.
 */
#include "editor/AboutWindow.h"
#include "editor/PixelFont.h"
#include "PluginIdentity.h"
#include "toolkit/TavricFonts.h"
#include "toolkit/TavricLookAndFeel.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

using namespace kelvane;
using namespace kelvane::testing;

namespace
{
    // True when the component or any of its children would take mouse clicks.
    bool takesClicks (const juce::Component& component)
    {
        bool self = false, children = false;
        component.getInterceptsMouseClicks (self, children);
        return self || children;
    }

    // Black background for every painted parent image; a hidden window must leave all of it black.
    const juce::Colour aboutPaper = juce::Colours::black;

    // The window as the plug-in window holds it: a hidden child covering a
    // parent of the design size, under the toolkit's look.
    struct AboutWindowTest : public ::testing::Test
    {
        // Lays the window out over the whole parent but does not show it; each test calls show()
        // or showFully() itself.
        AboutWindowTest()
        {
            parent.setLookAndFeel (&lookAndFeel);
            parent.setSize (960, 530);
            parent.addChildComponent (about);
            about.setBounds (parent.getLocalBounds());
        }

        ~AboutWindowTest() override
        {
            parent.removeChildComponent (&about);
            parent.setLookAndFeel (nullptr);
        }

        // ASSERT inside a void helper ends only this helper on failure, not the calling test.
        void showFully()
        {
            about.show();
            ASSERT_TRUE (runMessageLoopUntil ([this] { return about.getAlpha() >= 1.0f; }));
        }

        // Turns an offset from the box's top-left into window coordinates. In the 960 by 530
        // parent, (120, 35) becomes (480, 122).
        juce::Point<float> inBox (float dx, float dy) const
        {
            const auto box = about.getBoxBounds();
            return { (float) box.getX() + dx, (float) box.getY() + dy };
        }

        void clickAt (juce::Point<float> position) { about.mouseDown (mouseEventAt (about, position)); }
        // Each click lands at (120, 35) in the box, inside the logo strip that runs from y 11 to
        // 59.
        void clickLogo (int times = 1)
        {
            for (int i = 0; i < times; ++i)
                clickAt (inBox (120.0f, 35.0f));
        }

        // What the bubble and then its listener, the window, get from a click
        // on the bubble, in JUCE's order.
        void clickBubble()
        {
            auto& bubble = about.getBubble();
            const auto event = mouseEventAt (bubble, bubble.getLocalBounds().getCentre().toFloat());
            bubble.mouseDown (event);
            about.mouseDown (event);
        }

        // Paints the whole parent, so the result shows the window as drawn over its background.
        juce::Image painted() { return paintToImage (parent, 1.0f, aboutPaper); }

        // The look is declared first so that it is destroyed last, after the parent and the window
        // that refer to it.
        tavric::TavricLookAndFeel lookAndFeel;
        juce::Component parent;
        AboutWindow about;
    };
}

TEST (AboutWindowBox, IsCentredWithTwoPixelsMoreAbove)
{
    struct Case
    {
        int width, height, x, y;
    };

    // y = (height - 360) / 2 + 2, the division truncating towards zero.
    const Case cases[] = {
        { 960, 530, 360, 87 },
        { 1920, 1060, 840, 352 },
        { 240, 360, 0, 2 },
        { 241, 361, 0, 2 },
        { 480, 265, 120, -45 },
        { 100, 100, -70, -128 },
    };

    // Tracing 960 x 530: x = (960 - 240) / 2 = 360 and y = (530 - 360) / 2 + 2 = 87. For 100 x
    // 100: y = -260 / 2 + 2 = -128. For 480 x 265: -95 / 2 truncates to -47, so y = -45.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        // Each case uses a fresh window with no parent, sized directly.
        AboutWindow about;
        about.setSize (c.width, c.height);
        EXPECT_EQ (about.getBoxBounds(), juce::Rectangle<int> (c.x, c.y, 240, 360));
    }
}

// A window that has never been sized reports its box at (1, 1).
TEST (AboutWindowBox, StartsAtOneOneUntilLaidOut)
{
    AboutWindow about;
    EXPECT_EQ (about.getBoxBounds(), juce::Rectangle<int> (1, 1, 240, 360));
}

TEST_F (AboutWindowTest, StartsHiddenOnTopOfItsSiblings)
{
    EXPECT_FALSE (about.isVisible());
    EXPECT_TRUE (about.isAlwaysOnTop());
    EXPECT_FALSE (about.getBubble().isVisible());
    // The fixture's layout has already placed the box at (360, 87) while the window is still
    // hidden.
    EXPECT_EQ (about.getBoxBounds(), juce::Rectangle<int> (360, 87, 240, 360));

    // Hidden, it draws nothing over its parent.
    EXPECT_EQ (countInk (painted(), aboutPaper), 0);
}

TEST_F (AboutWindowTest, LabelsLogoAndBubbleSitInTheBox)
{
    showFully();
    // The box's top-left corner in the 960 by 530 parent; every case top below is an offset from
    // it.
    const int x = 360, y = 87;

    struct Case
    {
        int index, top, height;
    };

    // Each role and maker pair sits 16 px apart, and the pairs are 29 px apart (125, 141, then
    // 170). The notice label is 42 px high, leaving room for its two lines.
    const Case cases[] = {
        { AboutWindow::nameLabel, 73, 20 },    { AboutWindow::versionLabel, 93, 20 },
        { 2, 125, 22 }, { 3, 141, 22 },        { 4, 170, 22 }, { 5, 186, 22 },
        { 6, 215, 22 }, { 7, 231, 22 },        { 8, 260, 22 }, { 9, 276, 22 },
        { AboutWindow::noticeLabel, 313, 42 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        const auto& label = about.getLabel (c.index);
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (x, y + c.top, 240, c.height));
        EXPECT_TRUE (label.getJustificationType() == juce::Justification::centred);
        EXPECT_FALSE (takesClicks (label));
        EXPECT_TRUE (label.getText().isNotEmpty());
    }

    // The bubble is 15 px in from each side, so 15 + 210 + 15 fills the 240 px box.
    EXPECT_EQ (about.getBubble().getBounds(), juce::Rectangle<int> (x + 15, y + 77, 210, 40));

    // The logo fills the strip's height and sits in its middle.
    const auto* logo = about.getLogo();
    ASSERT_NE (logo, nullptr);
    EXPECT_EQ (logo->getParentComponent(), &about);
    EXPECT_TRUE (logo->isVisible());
    EXPECT_FALSE (takesClicks (*logo));

    // The drawable's transform gives where the logo really draws. Its strip then runs from y + 11
    // to y + 59, the edges the click tests rely on.
    const auto logoArea = logo->getDrawableBounds().transformedBy (logo->getTransform());
    EXPECT_NEAR (logoArea.getY(), y + 11, 0.01);
    EXPECT_NEAR (logoArea.getHeight(), 48.0, 0.01);
    EXPECT_NEAR (logoArea.getCentreX(), x + 120, 0.01);
    EXPECT_LE (logoArea.getWidth(), 240.0f);
}

TEST_F (AboutWindowTest, PaintsARoundedTranslucentGreyBoxWithAnOutline)
{
    showFully();

    // Nothing but the box: its labels, logo and bubble painted apart.
    for (int i = 0; i < AboutWindow::labelCount; ++i)
        about.getLabel (i).setVisible (false);
    about.getLogo()->setVisible (false);

    const auto image = painted();
    // Grey 210 at alpha 242, so over black it comes out just below full grey.
    const auto fill = juce::Colour::greyLevel (210.0f / 255.0f).withAlpha ((juce::uint8) 242);
    const auto outline = juce::Colour::greyLevel (150.0f / 255.0f).withAlpha ((juce::uint8) 115);
    const int x = 360, y = 87;

    // Fill is checked at the box centre and just under the logo strip.
    EXPECT_TRUE (pixelIs (image, x + 120, y + 180, aboutPaper.overlaidWith (fill), 2));
    EXPECT_TRUE (pixelIs (image, x + 120, y + 65, aboutPaper.overlaidWith (fill), 2));

    // The outline runs along x + 1, half on the pixel outside and half on the
    // filled one; beyond it the parent shows.
    EXPECT_TRUE (pixelIs (image, x, y + 180, aboutPaper.overlaidWith (outline.withMultipliedAlpha (0.5f)), 4));
    EXPECT_TRUE (pixelIs (image, x + 239, y + 180, aboutPaper.overlaidWith (outline.withMultipliedAlpha (0.5f)), 4));
    EXPECT_TRUE (pixelIs (image, x + 120, y, aboutPaper.overlaidWith (outline.withMultipliedAlpha (0.5f)), 4));
    EXPECT_TRUE (pixelIs (image, x + 1, y + 180, aboutPaper.overlaidWith (fill).overlaidWith (outline.withMultipliedAlpha (0.5f)), 4));
    // The pixels just outside the box must be exactly black (tolerance 0).
    EXPECT_TRUE (pixelIs (image, x - 1, y + 180, aboutPaper, 0));
    EXPECT_TRUE (pixelIs (image, x + 240, y + 180, aboutPaper, 0));

    // Round corners with a radius of 9: the corner pixels stay the parent's.
    for (auto corner : { juce::Point<int> (x + 1, y + 1), { x + 238, y + 1 }, { x + 1, y + 358 }, { x + 238, y + 358 } })
        EXPECT_TRUE (pixelIs (image, corner.x, corner.y, aboutPaper, 0));

    // The painted ink covers exactly the 240 by 360 box and nothing beyond it.
    EXPECT_EQ (inkBounds (image, aboutPaper, 0), juce::Rectangle<int> (x, y, 240, 360));
}

TEST_F (AboutWindowTest, TheTexts)
{
    showFully();

    EXPECT_EQ (about.getLabel (AboutWindow::nameLabel).getText(), "Kelvane");
    // The name label must match the identity's product name, not only the literal text.
    EXPECT_EQ (about.getLabel (AboutWindow::nameLabel).getText(), juce::String (kelvane::identity::productName));

    // "Version 1.0.0 (build ...)", the version the identity gives.
    const auto version = about.getLabel (AboutWindow::versionLabel).getText();
    const auto expectedStart = "Version " + juce::String (kelvane::identity::versionString) + " (build ";
    EXPECT_EQ (juce::String (kelvane::identity::versionString), "1.0.0");
    EXPECT_TRUE (version.startsWith (expectedStart)) << version;
    EXPECT_TRUE (version.endsWith (")")) << version;
    // The prefix plus the closing ")" must be shorter than the text, so something stands between
    // the brackets.
    EXPECT_GT (version.length(), expectedStart.length() + 1) << "the build text is empty";

    // Roles, then the maker; no other name.
    for (int line = 0; line < 8; ++line)
    {
        SCOPED_TRACE (line);
        const auto text = about.getLabel (AboutWindow::firstCreditLabel + line).getText();
        EXPECT_EQ (text, AboutWindow::creditText (line));

        // Even lines are roles in capitals; odd lines must be the identity's maker name.
        if (line % 2 == 0)
            EXPECT_EQ (text, text.toUpperCase());
        else
            EXPECT_EQ (text, juce::String (kelvane::identity::makerName));
    }

    // Two lines crediting the embedded fonts and their licences.
    const auto notice = juce::StringArray::fromLines (about.getLabel (AboutWindow::noticeLabel).getText());
    ASSERT_EQ (notice.size(), 2);
    EXPECT_TRUE (notice[0].contains ("Open Sans") && notice[0].contains ("Apache"));
    EXPECT_TRUE (notice[1].contains ("VileR") && notice[1].contains ("CC BY-SA 4.0"));
}

// Reads the running test program's own bytes and searches them for texts as plain UTF-8. The
// notice lines and one credit must not be found; the bubble text must be, which proves the search
// works.
TEST (AboutWindowTexts, AreKeptOutOfTheProgramInPlainText)
{
    juce::MemoryBlock program;
    ASSERT_TRUE (juce::File::getSpecialLocation (juce::File::currentExecutableFile).loadFileAsData (program));

    auto appears = [&] (const juce::String& text)
    {
        const auto utf8 = text.toStdString();
        // The view spans the whole loaded file, so a match anywhere in the program counts.
        const std::string_view bytes (static_cast<const char*> (program.getData()), program.getSize());
        return bytes.find (utf8) != std::string_view::npos;
    };

    const auto notice = juce::StringArray::fromLines (AboutWindow::noticeText());
    ASSERT_EQ (notice.size(), 2);

    for (const auto& text : { notice[0], notice[1], AboutWindow::creditText (2) })
    {
        SCOPED_TRACE (text);
        // A very short text could turn up in the binary by chance, so each text checked must have
        // at least 10 characters.
        EXPECT_GE (text.length(), 10);
        EXPECT_FALSE (appears (text));
    }

    // The check itself finds a text the program does hold as it is.
    EXPECT_TRUE (appears ("You are uncommonly curious!"));
}

TEST_F (AboutWindowTest, EveryLabelIsInAnEmbeddedFace)
{
    showFully();

    struct Case
    {
        int index;
        bool bold;
        float height;
    };

    // The same bold and height rules that the font test's reference face follows, spelled out per
    // label.
    const Case cases[] = {
        { AboutWindow::nameLabel, true, 16.0f }, { AboutWindow::versionLabel, false, 12.0f },
        { 2, true, 14.0f }, { 3, false, 14.0f }, { 4, true, 14.0f }, { 5, false, 14.0f },
        { 6, true, 14.0f }, { 7, false, 14.0f }, { 8, true, 14.0f }, { 9, false, 14.0f },
        { AboutWindow::noticeLabel, false, 14.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        const auto font = about.getLabel (c.index).getFont();
        EXPECT_FLOAT_EQ (font.getHeight(), c.height);
        // Typeface pointers are compared, so the label must hold the embedded typeface object
        // itself, not just a face with the same name.
        EXPECT_EQ (font.getTypefacePtr(), c.bold ? tavric::getOpenSansBold() : tavric::getOpenSansRegular());
    }

    EXPECT_EQ (about.getBubble().font.getTypefacePtr(), pixelTypeface());
    EXPECT_FLOAT_EQ (about.getBubble().font.getHeight(), 14.0f);

    // Every line of every label fits its width in its face: nothing wraps,
    // is squeezed or cut.
    for (const auto& c : cases)
    {
        const auto& label = about.getLabel (c.index);
        // Width inside the label's border, the space the text is drawn in.
        const auto width = (float) label.getBorderSize().subtractedFrom (label.getLocalBounds()).getWidth();

        // Each line is measured on its own, so a multi-line label must fit line by line without
        // wrapping or squeezing.
        for (const auto& line : juce::StringArray::fromLines (label.getText()))
            EXPECT_LE (label.getFont().getStringWidthFloat (line), width) << line;
    }
}

// Counts 1 to 42 cover every non-empty bubble text listed in the per-count test.
TEST (AboutWindowBubble, EveryTextFitsTheBubbleWhole)
{
    for (int count = 1; count <= 42; ++count)
    {
        const auto text = AboutWindow::bubbleTextForLogoClick (count);

        if (text.isEmpty())
            continue;

        SCOPED_TRACE (text);
        juce::GlyphArrangement glyphs;
        // Lays the text out as the bubble would, at 210 by 40 with up to 2 lines and no squeeze.
        glyphs.addFittedText (AboutWindow::bubbleFont(), text, 0.0f, 0.0f, 210.0f, 40.0f, juce::Justification::centred, 2, 1.0f);

        juce::String drawn;

        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            drawn << juce::String::charToString (glyphs.getGlyph (i).getCharacter());

        // Spaces and newlines are removed before comparing, since wrapping may drop or move them.
        // An ellipsis or a cut-off tail would still make the characters differ.
        EXPECT_EQ (drawn.removeCharacters (" \n"), text.removeCharacters (" \n"));
    }
}

TEST_F (AboutWindowTest, TheLogoTakesTheLabelTextColour)
{
    // An opaque colour unlike the black paper and the grey box, set on the look before showing so
    // the logo picks it up.
    const juce::Colour labelInk (0xff1f6fd0);
    lookAndFeel.setColour (juce::Label::textColourId, labelInk);
    showFully();

    for (int i = 0; i < AboutWindow::labelCount; ++i)
        about.getLabel (i).setVisible (false);

    const auto image = painted();
    const int x = 360, y = 87;
    // The box's fill as it appears over black, which the gaps in the logo must show.
    const auto fill = aboutPaper.overlaidWith (juce::Colour::greyLevel (210.0f / 255.0f).withAlpha ((juce::uint8) 242));

    // The middle bar, the foot of the outer bars and the base line are ink;
    // the gaps between the bars are the box.
    EXPECT_TRUE (pixelIs (image, x + 120, y + 30, labelInk, 2));
    EXPECT_TRUE (pixelIs (image, x + 120, y + 57, labelInk, 2));
    EXPECT_TRUE (pixelIs (image, x + 36, y + 49, labelInk, 2));
    EXPECT_TRUE (pixelIs (image, x + 125, y + 45, fill, 2));
    EXPECT_TRUE (pixelIs (image, x + 120, y + 53, fill, 2));

    // Nothing black is left, and all of it lies in the strip.
    const juce::Rectangle<int> strip (x, y + 11, 240, 48);
    int inkPixels = 0;

    // Scans the box 10 px in from each side, skipping the outline and rounded corners.
    for (int py = y + 10; py < y + 350; ++py)
    {
        for (int px = x + 10; px < x + 230; ++px)
        {
            const auto pixel = image.getPixelAt (px, py);
            EXPECT_FALSE (coloursMatch (pixel, juce::Colours::black, 40)) << px << ", " << py;

            // A pixel within 60 of the label colour counts as logo ink and must lie in the 48 px
            // strip.
            if (coloursMatch (pixel, labelInk, 60))
            {
                ++inkPixels;
                EXPECT_TRUE (strip.contains (px, py)) << px << ", " << py;
            }
        }
    }

    // More than 1000 ink pixels, so a logo drawn faintly or only in part fails.
    EXPECT_GT (inkPixels, 1000);
}

TEST (AboutWindowBubble, TheTextOfEachLogoClick)
{
    const std::pair<int, const char*> cases[] = {
        { 4, "You are uncommonly curious!" },
        { 6, "Look behind you,\na Three-Headed Monkey!" },
        { 8, "Banana Hammock." },
        { 10, "What happens if you\nclick it 42 times?" },
        { 38, "The answer is..." },
        { 42, "42" },
    };

    // Counts outside the table give empty text, including negatives and both ends of the int
    // range.
    for (int count : { -1, 0, 1, 2, 3, 5, 7, 9, 11, 37, 39, 41, 43, 84, std::numeric_limits<int>::max(),
                       std::numeric_limits<int>::min() })
        EXPECT_EQ (AboutWindow::bubbleTextForLogoClick (count), juce::String()) << count;

    for (const auto& [count, text] : cases)
        EXPECT_EQ (AboutWindow::bubbleTextForLogoClick (count), juce::String (text)) << count;
}

TEST_F (AboutWindowTest, TheLogoClickGame)
{
    showFully();
    const auto before = painted();

    // Three clicks change nothing that shows.
    clickLogo (3);
    // The counter moves, yet the painted window must stay identical to the one before the clicks.
    EXPECT_EQ (about.getLogoClicks(), 3);
    EXPECT_FALSE (about.getBubble().isVisible());
    // Gives a fade time to start, if any were wrongly triggered.
    runMessageLoop (50);
    EXPECT_TRUE (imagesMatch (painted(), before, 0));

    // The fourth fades the bubble in.
    clickLogo();
    auto& bubble = about.getBubble();
    EXPECT_TRUE (bubble.isVisible());
    EXPECT_EQ (bubble.getText(), "You are uncommonly curious!");
    // A component keeps its alpha in 1/255 steps: the fade ends on 252/255,
    // the first step above 0.985, so waiting for it waits for the fade's end.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bubble.getAlpha() >= 0.985f; }));
    // Alpha must be within 0.985 to 0.995, that is, at the fade's end value.
    EXPECT_NEAR (bubble.getAlpha(), 0.99f, 0.005f);
    EXPECT_FALSE (imagesMatch (painted(), before, 0));
    EXPECT_GT (countInk (painted(), aboutPaper, 24, bubble.getBounds()), 200);

    // Too wide for one line in the pixel face, it takes two.
    {
        const auto image = paintToImage (bubble, 1.0f, juce::Colours::white);
        // Samples the bubble's fill near its left edge, clear of the centred text.
        const auto fill = image.getPixelAt (3, 20);
        // The clip leaves a 3 px margin. An ink height above 20 px cannot come from a single 14 px
        // line.
        EXPECT_GT (inkBounds (image.getClippedImage ({ 3, 3, 204, 34 }), fill, 60).getHeight(), 20);
    }

    // Then the texts by count; between them the text stays.
    juce::String expected = bubble.getText();

    // Counts 5 to 60 run past 42, so the last text set stays through the counts that have none.
    for (int count = 5; count <= 60; ++count)
    {
        SCOPED_TRACE (count);
        clickLogo();

        if (auto text = AboutWindow::bubbleTextForLogoClick (count); text.isNotEmpty())
            expected = text;

        // The counter must follow every click, whether or not that click changes the text.
        EXPECT_EQ (about.getLogoClicks(), count);
        EXPECT_EQ (bubble.getText(), expected);
        EXPECT_TRUE (bubble.isVisible());
        EXPECT_TRUE (about.isVisible());
    }

    EXPECT_EQ (bubble.getText(), "42");
    EXPECT_EQ (about.getOutsideClicks(), 0);

    // The strip's edges count as the logo.
    clickAt (inBox (0.0f, 11.0f));
    clickAt (inBox (240.0f, 59.0f));
    EXPECT_EQ (about.getLogoClicks(), 62);
    EXPECT_EQ (about.getOutsideClicks(), 0);
    EXPECT_TRUE (about.isVisible());
}

TEST_F (AboutWindowTest, TheBubbleDrawsBothLinesOfATwoLineText)
{
    showFully();
    clickLogo (6);
    auto& bubble = about.getBubble();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bubble.getAlpha() >= 0.985f; }));
    ASSERT_EQ (bubble.getText(), "Look behind you,\na Three-Headed Monkey!");

    const auto image = paintToImage (bubble, 1.0f, juce::Colours::white);
    const auto fill = image.getPixelAt (3, 20);
    // The top and bottom halves of the 40 px bubble, with a 2 px gap between them so that no row
    // is counted twice.
    const juce::Rectangle<int> upper (2, 2, 206, 17), lower (2, 21, 206, 17);

    EXPECT_GT (countInk (image, fill, 60, upper), 60);
    EXPECT_GT (countInk (image, fill, 60, lower), 60);

    // Each line whole, with no ellipsis: the second line is wider than the first.
    const auto lowerInk = inkBounds (image.getClippedImage (lower), fill, 60);
    const auto upperInk = inkBounds (image.getClippedImage (upper), fill, 60);
    // The second line is the longer text, so it must also draw wider; an ellipsis would cut it
    // short.
    EXPECT_GT (lowerInk.getWidth(), upperInk.getWidth());
    EXPECT_GT (lowerInk.getWidth(), 150);
}

TEST_F (AboutWindowTest, AClickOnTheBubbleHidesOnlyTheBubble)
{
    showFully();
    clickLogo (4);
    auto& bubble = about.getBubble();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bubble.getAlpha() >= 0.985f; }));

    // A click on the bubble counts neither as a logo click nor as a click outside the logo.
    clickBubble();
    EXPECT_FALSE (bubble.isVisible());
    EXPECT_TRUE (about.isVisible());
    EXPECT_EQ (about.getOutsideClicks(), 0);
    EXPECT_EQ (about.getLogoClicks(), 4);

    // After 100 ms the bubble is still hidden and the window is still fully opaque: no fade undoes
    // the click.
    runMessageLoop (100);
    EXPECT_FALSE (bubble.isVisible());
    EXPECT_TRUE (about.isVisible());
    EXPECT_FLOAT_EQ (about.getAlpha(), 1.0f);

    // The game goes on: later texts land on the hidden bubble.
    clickLogo (2);
    EXPECT_EQ (bubble.getText(), "Look behind you,\na Three-Headed Monkey!");
    EXPECT_FALSE (bubble.isVisible());
}

TEST_F (AboutWindowTest, ABubbleClickedWhileFadingInStaysHidden)
{
    showFully();
    // After three clicks nothing shows yet, so this image is the baseline the bubble must vanish
    // back to.
    clickLogo (3);
    const auto before = painted();
    auto& bubble = about.getBubble();

    // Clicked at once, before the fade has shown anything, and half-way in.
    for (int wait : { 0, 120 })
    {
        SCOPED_TRACE (wait);
        clickLogo();
        ASSERT_TRUE (bubble.isVisible());
        runMessageLoop (wait);

        clickBubble();
        EXPECT_FALSE (bubble.isVisible());
        runMessageLoop (400);
        EXPECT_FALSE (bubble.isVisible());
        // After 400 ms, nothing of the bubble may remain in the painting.
        EXPECT_TRUE (imagesMatch (painted(), before, 0));
        EXPECT_TRUE (about.isVisible());

        // Back to three clicks, for the next round.
        about.show();
        ASSERT_TRUE (runMessageLoopUntil ([this] { return about.getAlpha() >= 1.0f; }));
        clickLogo (3);
    }
}

TEST_F (AboutWindowTest, AClickOutsideTheLogoClosesTheWindowAfterTheFade)
{
    struct Case
    {
        const char* where;
        juce::Point<float> position;
    };

    const int x = 360, y = 87;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { "in the box below the logo", { (float) x + 120.0f, (float) y + 200.0f } },
        { "in the box above the logo", { (float) x + 120.0f, (float) y + 5.0f } },
        { "just under the logo strip", { (float) x + 120.0f, (float) y + 59.5f } },
        { "beside the logo strip", { (float) x - 0.5f, (float) y + 30.0f } },
        { "outside the box", { 10.0f, 10.0f } },
        { "at no position", { nan, nan } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        // Each case starts with show(), which resets both counters, so every case expects exactly
        // one outside click.
        showFully();

        clickAt (c.position);
        EXPECT_EQ (about.getOutsideClicks(), 1);
        EXPECT_EQ (about.getLogoClicks(), 0);

        // It fades in place first, then goes.
        EXPECT_TRUE (about.isVisible());
        // While fading out, the window keeps its place and size.
        EXPECT_EQ (about.getBounds(), parent.getLocalBounds());
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! about.isVisible(); }));
        EXPECT_FLOAT_EQ (about.getAlpha(), 0.0f);
        // Once hidden, the window must leave the black background untouched.
        EXPECT_EQ (countInk (painted(), aboutPaper), 0);
    }
}

TEST_F (AboutWindowTest, HideOnlyActsOnAVisibleOpaqueWindow)
{
    // Hidden: nothing to do.
    about.hide();
    runMessageLoop (100);
    EXPECT_FALSE (about.isVisible());

    showFully();
    // Visible but fully transparent: hide() must do nothing, so the window stays visible.
    about.setAlpha (0.0f);
    about.hide();
    runMessageLoop (100);
    EXPECT_TRUE (about.isVisible());

    about.setAlpha (1.0f);
    about.hide();
    // A second hide() while the first fade runs still ends with the window hidden.
    about.hide();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! about.isVisible(); }));
}

TEST_F (AboutWindowTest, ShowStartsAfresh)
{
    showFully();
    // Twelve clicks leave the bubble visible, so the check below proves that show() hides it
    // again.
    clickLogo (12);
    ASSERT_TRUE (about.getBubble().isVisible());
    clickAt (inBox (120.0f, 200.0f));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! about.isVisible(); }));

    about.show();
    EXPECT_TRUE (about.isVisible());
    EXPECT_EQ (about.getLogoClicks(), 0);
    EXPECT_EQ (about.getOutsideClicks(), 0);
    EXPECT_FALSE (about.getBubble().isVisible());
    // The bubble text goes back to the fourth click's text.
    EXPECT_EQ (about.getBubble().getText(), "You are uncommonly curious!");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return about.getAlpha() >= 1.0f; }));

    // After the reset, the bubble again waits for the fourth click.
    clickLogo (3);
    EXPECT_FALSE (about.getBubble().isVisible());
    clickLogo();
    EXPECT_TRUE (about.getBubble().isVisible());
}

TEST_F (AboutWindowTest, ShowHidesABubbleThatIsStillFadingIn)
{
    for (int wait : { 0, 120 })
    {
        SCOPED_TRACE (wait);
        showFully();
        clickLogo (4);
        runMessageLoop (wait);

        // Calling show() while the bubble is still fading in hides the bubble at once, and the
        // fade must not bring it back.
        about.show();
        EXPECT_FALSE (about.getBubble().isVisible());
        runMessageLoop (400);
        EXPECT_FALSE (about.getBubble().isVisible());
    }
}

TEST_F (AboutWindowTest, ShowingAgainDuringTheFadeKeepsTheWindow)
{
    showFully();
    clickAt (inBox (120.0f, 200.0f));
    ASSERT_TRUE (about.isVisible());

    // Showing again during the fade-out cancels it: the window stays visible at full alpha.
    about.show();
    runMessageLoop (200);
    EXPECT_TRUE (about.isVisible());
    EXPECT_FLOAT_EQ (about.getAlpha(), 1.0f);
}

TEST_F (AboutWindowTest, ShowBringsItToTheFront)
{
    // A visible always-on-top sibling covering the parent, which the window must end up in front
    // of.
    juce::Component sibling;
    parent.addAndMakeVisible (sibling);
    sibling.setAlwaysOnTop (true);
    sibling.setBounds (parent.getLocalBounds());

    showFully();
    // The window must be the last child, the one painted on top.
    EXPECT_EQ (parent.getIndexOfChildComponent (&about), parent.getNumChildComponents() - 1);
    parent.removeChildComponent (&sibling);
}

TEST_F (AboutWindowTest, ResizingKeepsTheBoxCentredAndTheLogoFresh)
{
    showFully();
    const auto* firstLogo = about.getLogo();

    // Resizing the parent alone does not move the window; its bounds are set again, as a holder
    // would do.
    parent.setSize (1920, 1060);
    about.setBounds (parent.getLocalBounds());

    // Matches the 1920 x 1060 case of the box table: x = 840 and y = 350 + 2.
    EXPECT_EQ (about.getBoxBounds(), juce::Rectangle<int> (840, 352, 240, 360));
    EXPECT_EQ (about.getLabel (AboutWindow::noticeLabel).getBounds(), juce::Rectangle<int> (840, 352 + 313, 240, 42));
    ASSERT_NE (about.getLogo(), nullptr);
    // Laying out again replaces the logo with a new drawable.
    EXPECT_NE (about.getLogo(), firstLogo);

    int logos = 0;

    // Counting drawable children ensures the old logo was removed, not left behind the new one.
    for (auto* child : about.getChildren())
        if (dynamic_cast<juce::Drawable*> (child) != nullptr)
            ++logos;

    EXPECT_EQ (logos, 1);
}

