/*
 * Checks the button pictures drawn at twice their logical size: makeButtonImage draws a rounded
 * face in one of four colour kinds, chosen by on and small, with either pixel-font text or a
 * keyboard icon on it. buttonImageRows lists the window's buttons, rebuildButtonImages draws the
 * off and on picture of each from two colours, and giveButtonImages puts a pair into a
 * TavricButton that shows them at half size. Reference pictures are made by drawing the font's
 * text over a picture drawn with no text, so the text must be the only difference.
 */
#include "editor/ButtonImages.h"
#include "editor/PixelFont.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace button_image_tests
{
    using namespace kelvane;
    using kelvane::testing::imagesMatch;

    // Every call gets these two colours as its first and second colour; the kinds table below says
    // which of them each part of a picture takes.
    const juce::Colour F (0xff3dc437), S (0xff102a14);

    struct Kind
    {
        bool on, small;
        juce::Colour fill, outline, text;   // a transparent outline: none
    };

    // Large on is filled with the first colour and large off with the second, both with a
    // first-colour outline; small buttons swap that, and small on has no outline at all.
    const Kind kinds[] = {
        { true, false, F, F, S },
        { false, false, S, F, F },
        { true, true, S, juce::Colours::transparentBlack, F },
        { false, true, F, S, S },
    };

    juce::String kindName (const Kind& kind)
    {
        return juce::String (kind.small ? "small " : "large ") + (kind.on ? "on" : "off");
    }

    // The text as the pixel font draws it at that height, over the button's
    // own picture without text.
    juce::Image withText (const juce::Image& background, const juce::String& text, int width, int height,
                          float fontHeight, juce::Colour colour)
    {
        // Drawn on a copy so the plain picture can be reused for another font height.
        auto image = background.createCopy();
        juce::Graphics g (image);
        // Scaled by 2 so the text can be placed in logical units, as makeButtonImage is expected
        // to place it.
        g.addTransform (juce::AffineTransform::scale (2.0f));
        g.setFont (pixelFont (fontHeight));
        g.setColour (colour);
        // The final true lets JUCE shorten text that does not fit with an ellipsis, which the
        // too-long case relies on.
        g.drawText (text, juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), juce::Justification::centred, true);
        return image;
    }

    // Counts only exact colour matches; an empty area means the whole image.
    int countColour (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area = {})
    {
        if (area.isEmpty())
            area = image.getBounds();

        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y) == colour ? 1 : 0;

        return count;
    }

    // The smallest rectangle holding every pixel of exactly that colour in area, or an empty
    // rectangle when there is none.
    juce::Rectangle<int> boundsOfColour (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area)
    {
        juce::Rectangle<int> bounds;
        bool any = false;

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                if (image.getPixelAt (x, y) != colour)
                    continue;

                const juce::Rectangle<int> pixel (x, y, 1, 1);
                bounds = any ? bounds.getUnion (pixel) : pixel;
                any = true;
            }
        }

        return bounds;
    }

//==============================================================================
TEST (ButtonImages, TwiceTheLogicalSize)
{
    for (const auto& row : buttonImageRows())
    {
        SCOPED_TRACE (row.button);
        const auto images = makeButtonImages (row, F, S);

        for (const auto& image : { images.off, images.on })
        {
            // Every row's pictures must be ARGB, so the parts outside the face can stay
            // transparent.
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
            EXPECT_EQ (image.getWidth(), 2 * row.width);
            EXPECT_EQ (image.getHeight(), 2 * row.height);
        }
    }

    // Even a 1 x 1 logical button gets a picture, 2 x 2 pixels.
    const auto tiny = makeButtonImage ("X", 1, 1, F, S, false, false);
    ASSERT_TRUE (tiny.isValid());
    EXPECT_EQ (tiny.getBounds(), juce::Rectangle<int> (2, 2));

    // Zero, negative, extreme and over-limit sizes, including one past buttonImageMaxSide, must
    // give a null image for text and icon alike rather than a huge or broken one.
    const std::pair<int, int> none[] = {
        { 0, 0 }, { 0, 28 }, { 104, 0 }, { -104, 28 }, { 104, -28 },
        { std::numeric_limits<int>::min(), 28 }, { std::numeric_limits<int>::max(), 28 },
        { 104, std::numeric_limits<int>::max() }, { buttonImageMaxSide + 1, 28 },
    };

    for (auto [width, height] : none)
        for (const auto& text : { juce::String ("RING MOD"), juce::String (midiKeysIconText) })
            EXPECT_TRUE (makeButtonImage (text, width, height, F, S, true, false).isNull()) << width << " x " << height;
}

TEST (ButtonImages, FontIs13OnWideLargeButtonsElse10)
{
    // The font is 13 only for large buttons at least 100 wide; small buttons get 10 at any width.
    EXPECT_EQ (buttonFontHeight (104, false), 13.0f);
    EXPECT_EQ (buttonFontHeight (100, false), 13.0f);
    EXPECT_EQ (buttonFontHeight (99, false), 10.0f);
    EXPECT_EQ (buttonFontHeight (74, false), 10.0f);
    EXPECT_EQ (buttonFontHeight (46, false), 10.0f);
    EXPECT_EQ (buttonFontHeight (104, true), 10.0f);
    EXPECT_EQ (buttonFontHeight (58, true), 10.0f);

    struct Case
    {
        const char* text;
        int width, height;
        bool small;
        float fontHeight;
    };

    const Case cases[] = {
        { "RING MOD", 104, 28, false, 13.0f }, { "DOWNSAMPLE", 104, 28, false, 13.0f },
        { "12 dB/OCT", 74, 30, false, 10.0f }, { "24 dB/OCT", 74, 30, false, 10.0f },
        { "SOFT CLIP", 58, 14, true, 10.0f }, { "OFF", 34, 14, true, 10.0f }, { "ON", 34, 14, true, 10.0f },
        { "SYNC", 36, 14, true, 10.0f }, { "PHASE", 34, 14, true, 10.0f },
        { "WIDE", 140, 20, true, 10.0f }, { "NARROW", 99, 28, false, 10.0f }, { "WIDE", 100, 28, false, 13.0f },
        { "DOWNSAMPLE", 34, 14, true, 10.0f },    // too long: shortened with an ellipsis
    };

    for (const auto& c : cases)
    {
        for (const auto& kind : kinds)
        {
            if (kind.small != c.small)
                continue;

            SCOPED_TRACE (juce::String (c.text) + ", " + kindName (kind));
            const auto image = makeButtonImage (c.text, c.width, c.height, F, S, kind.on, kind.small);
            const auto plain = makeButtonImage ({}, c.width, c.height, F, S, kind.on, kind.small);
            // The font height the picture must not match, so a picture drawn at the wrong height
            // cannot pass.
            const float other = c.fontHeight == 13.0f ? 10.0f : 13.0f;

            // An exact match: the same text over the same plain picture, in the kind's text colour
            // at the expected height.
            EXPECT_TRUE (imagesMatch (image, withText (plain, c.text, c.width, c.height, c.fontHeight, kind.text), 0));
            EXPECT_FALSE (imagesMatch (image, withText (plain, c.text, c.width, c.height, other, kind.text), 0));
            // Over 20 more text-coloured pixels than the plain picture, so the text was really
            // drawn.
            EXPECT_GT (countColour (image, kind.text) - countColour (plain, kind.text), 20);
        }
    }
}

TEST (ButtonImages, ColoursOfTheFourKinds)
{
    for (const auto& kind : kinds)
    {
        for (auto [width, height] : { std::pair { 104, 28 }, std::pair { 58, 14 } })
        {
            SCOPED_TRACE (kindName (kind) + " " + juce::String (width) + " x " + juce::String (height));
            const auto image = makeButtonImage ("SOFT CLIP", width, height, F, S, kind.on, kind.small);
            const bool outline = ! kind.outline.isTransparent();
            // Row height of the 2x picture, which is the middle row since that picture is 2 x
            // height high.
            const int middle = height;   // the middle row of the 2x picture

            // Outside the face nothing; the outline covers logical 0.5 to
            // 1.5 (pixels 1 and 2), the fill from logical 1 (pixel 2) on.
            EXPECT_TRUE (image.getPixelAt (0, middle).isTransparent());
            // Column 1 is the outline, or transparent for the kind without one; column 2 is
            // outline or fill; column 3 is fill in every kind.
            EXPECT_EQ (image.getPixelAt (1, middle), outline ? kind.outline : juce::Colours::transparentBlack);
            EXPECT_EQ (image.getPixelAt (2, middle), outline ? kind.outline : kind.fill);
            EXPECT_EQ (image.getPixelAt (3, middle), kind.fill);
            EXPECT_EQ (image.getPixelAt (2 * width - 3, middle), outline ? kind.outline : kind.fill);
            EXPECT_EQ (image.getPixelAt (2 * width - 2, middle), outline ? kind.outline : juce::Colours::transparentBlack);
            EXPECT_TRUE (image.getPixelAt (2 * width - 1, middle).isTransparent());
            EXPECT_EQ (image.getPixelAt (width, 1), outline ? kind.outline : juce::Colours::transparentBlack);
            EXPECT_EQ (image.getPixelAt (width, 2 * height - 2), outline ? kind.outline : juce::Colours::transparentBlack);
            EXPECT_EQ (image.getPixelAt (width, 3), kind.fill);

            // The whole ring of the outline, or nothing there.
            const auto edge = outline ? kind.outline : juce::Colours::transparentBlack;
            // Four pixels are skipped at each end, so only the straight runs of the four sides are
            // counted, each of which must be whole.
            EXPECT_EQ (countColour (image, edge, { 1, 4, 1, 2 * height - 8 }), 2 * height - 8);
            EXPECT_EQ (countColour (image, edge, { 4, 1, 2 * width - 8, 1 }), 2 * width - 8);
            EXPECT_EQ (countColour (image, edge, { 2 * width - 2, 4, 1, 2 * height - 8 }), 2 * height - 8);
            EXPECT_EQ (countColour (image, edge, { 4, 2 * height - 2, 2 * width - 8, 1 }), 2 * width - 8);

            // Text-coloured pixels must also appear inside the face, three pixels in from the
            // edge.
            EXPECT_GT (countColour (image, kind.text, image.getBounds().reduced (3)), 40);
        }
    }
}

TEST (ButtonImages, KeyboardIconInsteadOfText)
{
    // In the on picture of a large button only the icon is in S.
    const auto image = makeButtonImage (midiKeysIconText, 46, 28, F, S, true, false);
    ASSERT_TRUE (image.isValid());

    // The icon's 35 x 18 box at (5.5, 5) logical: pixels 11..80 and 10..45.
    EXPECT_EQ (boundsOfColour (image, S, image.getBounds()), juce::Rectangle<int> (11, 10, 70, 36));

    // Maps a point of the icon's box, in logical units from its corner at (5.5, 5), to the 2x
    // picture's pixel.
    auto at = [&] (float x, float y) { return image.getPixelAt (juce::roundToInt ((5.5f + x) * 2.0f), juce::roundToInt ((5.0f + y) * 2.0f)); };

    for (int i = 1; i <= 6; ++i)
    {
        SCOPED_TRACE (i);
        // The fourth line has no black key beside it: it is the line between E and F.
        const bool blackKey = i != 3;
        EXPECT_EQ (at (5.0f * (float) i + 0.5f, 5.0f), S);                      // a black key, or the line between E and F
        // Just left of each line lies a black key, or for the E-F line a white key in the first
        // colour.
        EXPECT_EQ (at (5.0f * (float) i - 0.75f, 5.0f), blackKey ? S : F);
        EXPECT_EQ (at (5.0f * (float) i + 0.5f, 14.0f), S);                     // the line between two white keys
        EXPECT_EQ (at (5.0f * (float) i - 2.5f, 14.0f), F);                     // a white key
    }

    EXPECT_EQ (at (0.25f, 9.0f), S);     // the box's left side
    EXPECT_EQ (at (34.75f, 9.0f), S);    // and right side
    EXPECT_EQ (at (2.5f, 0.25f), S);     // top
    EXPECT_EQ (at (2.5f, 17.5f), S);     // bottom
    EXPECT_EQ (at (2.5f, 5.0f), F);      // inside the first white key

    // No letters: the text "MIDI_KEYS" never shows.
    EXPECT_FALSE (imagesMatch (image, withText (makeButtonImage ({}, 46, 28, F, S, true, false), "MIDI_KEYS", 46, 28, 10.0f, S), 0));

    // Off, and on small buttons, the icon is in the kind's text colour at the same place.
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kindName (kind));
        const auto icon = makeButtonImage (midiKeysIconText, 46, 28, F, S, kind.on, kind.small);
        // The search box stays inside the outline, so only the icon's pixels in the text colour
        // are found, at the same place for all four kinds.
        EXPECT_EQ (boundsOfColour (icon, kind.text, { 6, 6, 80, 44 }), juce::Rectangle<int> (11, 10, 70, 36));
    }

    // Centred in any size: a 35 x 18 button has it at its origin.
    const auto exact = makeButtonImage (midiKeysIconText, 35, 18, F, S, true, false);
    // The box exactly fills a 35 x 18 button, so it starts at the origin and covers the whole 70 x
    // 36 picture.
    EXPECT_EQ (boundsOfColour (exact, S, exact.getBounds()), juce::Rectangle<int> (0, 0, 70, 36));
}

TEST (ButtonImages, TheWindowsButtons)
{
    struct Row
    {
        const char* button;
        const char* off;
        const char* on;
        int width, height;
        bool small;
    };

    // The window's buttons in order; SLOPE and trip show different words when off and on.
    const Row expected[] = {
        { "MIDI_KEYS", "MIDI_KEYS", "MIDI_KEYS", 46, 28, false },
        { "RING MOD", "RING MOD", "RING MOD", 104, 28, false },
        { "DOWNSAMPLE", "DOWNSAMPLE", "DOWNSAMPLE", 104, 28, false },
        { "SLOPE", "12 dB/OCT", "24 dB/OCT", 74, 30, false },
        { "SOFT CLIP", "SOFT CLIP", "SOFT CLIP", 58, 14, true },
        { "trip ON/OFF", "OFF", "ON", 34, 14, true },
        { "SYNC", "SYNC", "SYNC", 36, 14, true },
        { "PHASE", "PHASE", "PHASE", 34, 14, true },
    };

    const auto& rows = buttonImageRows();
    // One pair of pictures for each row, in the rows' order.
    const auto images = rebuildButtonImages (F, S);
    ASSERT_EQ (images.size(), rows.size());

    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE (expected[i].button);
        EXPECT_STREQ (rows[i].button, expected[i].button);
        EXPECT_STREQ (rows[i].offText, expected[i].off);
        EXPECT_STREQ (rows[i].onText, expected[i].on);
        EXPECT_EQ (rows[i].width, expected[i].width);
        EXPECT_EQ (rows[i].height, expected[i].height);
        EXPECT_EQ (rows[i].small, expected[i].small);

        const auto& e = expected[i];
        EXPECT_TRUE (imagesMatch (images[i].off, makeButtonImage (e.off, e.width, e.height, F, S, false, e.small), 0));
        EXPECT_TRUE (imagesMatch (images[i].on, makeButtonImage (e.on, e.width, e.height, F, S, true, e.small), 0));
        // The off and on pictures of every row must differ, even where their text is the same.
        EXPECT_FALSE (imagesMatch (images[i].off, images[i].on, 0));
    }

    // Other colours, other pictures.
    const auto recoloured = rebuildButtonImages (S, F);
    EXPECT_FALSE (imagesMatch (recoloured[1].on, images[1].on, 0));
    EXPECT_TRUE (imagesMatch (recoloured[1].on, makeButtonImage ("RING MOD", 104, 28, S, F, true, false), 0));
}

TEST (ButtonImages, AButtonShowsThemAtHalfSize)
{
    const auto images = rebuildButtonImages (F, S);
    const auto& ringMod = images[1];

    tavric::TavricButton button;
    button.setBounds (10, 20, 50, 50);
    // The button is resized to the picture's logical size, 104 x 28, keeping its position, and
    // told that its pictures are at scale 2.
    giveButtonImages (button, ringMod);

    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (10, 20, 104, 28));
    EXPECT_EQ (button.imageScale, 2);
    EXPECT_TRUE (button.getCurrentImage() == ringMod.off);
    // Painted at scale 2, the button reproduces its picture pixel for pixel.
    EXPECT_TRUE (imagesMatch (kelvane::testing::paintToImage (button, 2.0f), ringMod.off, 0));

    button.setToggleState (true, juce::dontSendNotification);
    // Toggling the button on switches it to the on picture.
    EXPECT_TRUE (button.getCurrentImage() == ringMod.on);
    EXPECT_TRUE (imagesMatch (kelvane::testing::paintToImage (button, 2.0f), ringMod.on, 0));

    // New colours later keep the button where it is.
    giveButtonImages (button, rebuildButtonImages (S, F)[1]);
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (10, 20, 104, 28));
}
}
