/*
 * Checks BandKeyboard, a JUCE keyboard component that draws the notes held in a MidiKeyboardState.
 * The static rules for black key width, black key position and C labels are checked against tables
 * of numbers. The fixture builds the keyboard over a state at the window's 862 x 47 size, paints
 * it to an image and compares single pixels, runs and ink counts with the helpers in
 * GuiTestSupport. Notes switched on in the state must show up in the next paint, and switching
 * them off must give back the idle picture exactly.
 */
#include "editor/BandKeyboard.h"
#include "editor/Palettes.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kelvane;
using namespace kelvane::testing;

namespace
{

    // The keyboard's default foreground and background, as the Settings test checks; pressed keys
    // and outlines are expected in these two colours.
    const juce::Colour keyWhite { 0xffffffff };
    const juce::Colour keyBlack { 0xff000000 };

    bool isBlackNote (int note) { return juce::MidiMessage::isMidiNoteBlack (note); }

    // An opaque grey with all three channels at level; grey (26) is 10 % of 255 (25.5, rounded)
    // and grey (77) is 30 % (76.5, rounded).
    juce::Colour grey (int level) { return juce::Colour ((juce::uint8) level, (juce::uint8) level, (juce::uint8) level); }

    class KeyboardTest : public ::testing::Test
    {
    protected:
        KeyboardTest()
        {
            // 57 white keys lie between notes 21 and 117, so each is 862 / 57 = 15.12 pixels wide.
            keyboard.setSize (862, 47); // the window's
        }

        // Renders the whole component into a fresh image, so every call shows the state as it is
        // at that moment.
        juce::Image paint() { return paintToImage (keyboard); }

        // The middle column of a key.
        int middleOf (int note) const { return juce::roundToInt (keyboard.getRectangleForKey (note).getCentreX()); }
        // The rounded left edge of a key, the column where its separator line is drawn.
        int leftOf (int note) const { return juce::roundToInt (keyboard.getRectangleForKey (note).getX()); }

        // How many columns of row y around column x differ from the colour
        // the white keys have there: the black key's width.
        int runWidth (const juce::Image& image, int x, int y, juce::Colour whiteKey) const
        {
            // Walks out from column x in both directions while the pixel differs from the white
            // keys' colour by more than 8, stopping at the image's edges; for the first black key
            // at row 12, left ends at 11 and right at 19, giving 9.
            int left = x, right = x;
            while (left > 0 && ! coloursMatch (image.getPixelAt (left - 1, y), whiteKey, 8))
                --left;
            while (right < image.getWidth() - 1 && ! coloursMatch (image.getPixelAt (right + 1, y), whiteKey, 8))
                ++right;
            return right - left + 1;
        }

        // Declared before keyboard so that it is constructed first, because keyboard takes it in
        // its initialiser and keeps using it.
        juce::MidiKeyboardState state;
        BandKeyboard keyboard { state };
    };
}

//==============================================================================
TEST (BandKeyboardRules, BlackKeyWidth)
{
    // NaN, zero, negative and huge key widths must all give the smallest width, 3, rather than a
    // broken size.
    const float notANumber = std::numeric_limits<float>::quiet_NaN();

    struct Case { float keyWidth; int width; };
    // Each key width is paired with the black key width in whole pixels that it must give; at the
    // window's 15.12 that is 9.
    const Case cases[] = {
        { 15.12f, 9 }, { 4.0f, 3 }, { 1.0f, 3 }, { 5.0f, 3 }, { 10.0f, 7 }, { 11.0f, 7 }, { 12.0f, 7 },
        { 13.0f, 9 }, { 20.0f, 13 }, { 0.0f, 3 }, { -4.0f, 3 }, { notANumber, 3 }, { 1.0e30f, 3 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (BandKeyboard::blackKeyWidth (c.keyWidth), c.width) << c.keyWidth;
        // An odd width leaves one middle column, so the key can be centred on a single pixel
        // column.
        EXPECT_EQ (BandKeyboard::blackKeyWidth (c.keyWidth) % 2, 1) << c.keyWidth;
    }
}

TEST (BandKeyboardRules, BlackKeyLeftEdge)
{
    // Centred on the pixel column of the boundary, counted from the first key.
    EXPECT_FLOAT_EQ (BandKeyboard::blackKeyLeft (15.12f, 0.0f, 15.12f), 11.0f);   // column 15, 9 wide
    // Boundary 45.36 lies in column 45, and 45 - 4 = 41.
    EXPECT_FLOAT_EQ (BandKeyboard::blackKeyLeft (45.36f, 0.0f, 15.12f), 41.0f);   // column 45
    EXPECT_FLOAT_EQ (BandKeyboard::blackKeyLeft (8.0f, 0.0f, 4.0f), 7.0f);        // column 8, 3 wide
    // The second argument is added after the boundary is rounded to its column, so its fraction
    // carries through: 30 + 0.4 - 4.
    EXPECT_FLOAT_EQ (BandKeyboard::blackKeyLeft (30.0f, 0.4f, 15.12f), 30.0f + 0.4f - 4.0f);
}

// Only the Cs from 24 to 108 are labelled; C0 (12), C9 (120), note 0, the range's ends 21 and 117,
// the black key 61 and negative notes all get an empty label.
TEST (BandKeyboardRules, Labels)
{
    struct Case { int note; const char* label; };
    const Case cases[] = {
        { 24, "C1" }, { 36, "C2" }, { 60, "C4" }, { 108, "C8" }, { 12, "" }, { 0, "" }, { 120, "" },
        { 21, "" }, { 117, "" }, { 61, "" }, { 62, "" }, { -12, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (BandKeyboard::keyLabel (c.note), c.label) << c.note;
}

//==============================================================================
TEST_F (KeyboardTest, Settings)
{
    // 21 to 117 is 97 notes, which the geometry test below finds spread over the whole width.
    EXPECT_EQ (keyboard.getRangeStart(), 21);
    EXPECT_EQ (keyboard.getRangeEnd(), 117);
    EXPECT_FLOAT_EQ (keyboard.getBlackNoteLengthProportion(), 0.56f);
    EXPECT_FLOAT_EQ (keyboard.getBlackNoteWidthProportion(), 0.6f);
    EXPECT_FALSE (keyboard.getWantsKeyboardFocus());
    EXPECT_EQ (keyboard.getOrientation(), juce::KeyboardComponentBase::horizontalKeyboard);
    EXPECT_EQ (keyboard.getForeground(), keyWhite);
    EXPECT_EQ (keyboard.getBackground(), keyBlack);
}

TEST_F (KeyboardTest, KeyGeometryAtTheWindowsWidth)
{
    // 862 / 57: 15.12 and a little.
    EXPECT_NEAR (keyboard.getKeyWidth(), 15.12f, 0.005f);
    // Exactly, not only near, so the width is the component's width over the 57 white keys with no
    // margin.
    EXPECT_FLOAT_EQ (keyboard.getKeyWidth(), 862.0f / 57.0f);
    EXPECT_FLOAT_EQ (keyboard.getRectangleForKey (21).getX(), 0.0f);
    EXPECT_NEAR (keyboard.getRectangleForKey (117).getRight(), 862.0f, 0.01f);

    // White keys all share the same fractional width; black keys are whole pixels wide and sit on
    // whole columns.
    for (int note = 21; note <= 117; ++note)
    {
        const auto key = keyboard.getRectangleForKey (note);

        if (! isBlackNote (note))
        {
            EXPECT_NEAR (key.getWidth(), 862.0f / 57.0f, 1.0e-3f) << note;
            continue;
        }

        EXPECT_NEAR (key.getWidth(), 9.0f, 1.0e-3f) << note;
        EXPECT_NEAR (key.getX(), std::round (key.getX()), 1.0e-3f) << note;

        // Centred on the column where the next white key starts.
        const float boundary = keyboard.getRectangleForKey (note + 1).getX();
        // The centre is half a pixel into the boundary's column: for note 22 the next key starts
        // at 15.12, column 15, centre 15.5, so the key spans 11 to 20.
        EXPECT_NEAR (key.getCentreX(), (float) juce::roundToInt (boundary) + 0.5f, 1.0e-3f) << note;
        // 0.56 of the height: 0.56 x 47 = 26.32.
        EXPECT_NEAR (key.getHeight(), 0.56f * 47.0f, 1.0e-4f);
    }
}

TEST_F (KeyboardTest, BlackKeysArePaintedNinePixelsWide)
{
    const auto image = paint();
    // The white keys' idle fill: black moved 10 % of the way to white.
    const auto idle = keyBlack.interpolatedWith (keyWhite, 0.1f);

    // Starts at 22 because 21 is white; row 12 lies inside the black keys' 26.32 pixels of height.
    for (int note = 22; note <= 117; ++note)
    {
        if (isBlackNote (note))
        {
            EXPECT_EQ (runWidth (image, middleOf (note), 12, idle), 9) << note;
        }
    }

    // The first: columns 11 to 19, outlined, black inside.
    const auto outline = keyBlack.overlaidWith (keyWhite.withAlpha ((juce::uint8) 166));
    EXPECT_TRUE (pixelIs (image, 11, 12, outline, 2));
    EXPECT_TRUE (pixelIs (image, 19, 12, outline, 2));
    EXPECT_TRUE (pixelIs (image, 15, 12, keyBlack, 0));
    EXPECT_TRUE (pixelIs (image, 15, 25, outline, 2)); // its bottom line: round (26.32) - 1
    EXPECT_TRUE (pixelIs (image, 15, 27, idle.overlaidWith (keyWhite.withAlpha ((juce::uint8) 0x8c)), 3)); // the white keys' edge below it
}

TEST_F (KeyboardTest, BlackKeysAreThreePixelsWideAtKeyWidthFour)
{
    // 57 x 4 = 228 pixels, a key width of exactly 4, which must give 3-pixel black keys.
    keyboard.setSize (57 * 4, 47);
    EXPECT_FLOAT_EQ (keyboard.getKeyWidth(), 4.0f);

    const auto image = paint();
    const auto idle = keyBlack.interpolatedWith (keyWhite, 0.1f);

    for (int note = 22; note <= 117; ++note)
    {
        if (! isBlackNote (note))
            continue;

        EXPECT_NEAR (keyboard.getRectangleForKey (note).getWidth(), 3.0f, 1.0e-3f) << note;
        EXPECT_EQ (runWidth (image, middleOf (note), 12, idle), 3) << note;
    }
}

TEST_F (KeyboardTest, KeyWidthNeverBelowOne)
{
    // 20 / 57 is below 1, so the key width is held at 1; the paint after it must still succeed at
    // that size.
    keyboard.setSize (20, 47);
    EXPECT_FLOAT_EQ (keyboard.getKeyWidth(), 1.0f);
    paint();

    // Even a zero size keeps the key width at 1 or more.
    keyboard.setSize (0, 0);
    EXPECT_GE (keyboard.getKeyWidth(), 1.0f);
}

TEST_F (KeyboardTest, NoKeysOutsideTheRange)
{
    const auto idle = paint();

    // None of these notes lies in 21 to 117, so switching them on must leave every pixel as it
    // was.
    for (int note : { 0, 12, 20, 118, 120, 127 })
        state.noteOn (1, note, 1.0f);

    EXPECT_TRUE (imagesMatch (paint(), idle, 0));

    state.noteOn (1, 21, 1.0f);
    EXPECT_FALSE (imagesMatch (paint(), idle, 0));
    // Cleared after each check so the next comparison starts from the idle picture again.
    state.allNotesOff (1);

    state.noteOn (1, 117, 1.0f);
    EXPECT_FALSE (imagesMatch (paint(), idle, 0));
    state.allNotesOff (1);

    // The keys fill the width, from 21 at the left edge to 117 at the right.
    EXPECT_FLOAT_EQ (keyboard.getRectangleForKey (21).getX(), 0.0f);
    EXPECT_NEAR (keyboard.getRectangleForKey (117).getRight(), 862.0f, 0.01f);
    EXPECT_NEAR (keyboard.getTotalKeyboardWidth(), 862.0f, 0.01f);
}

// Ink is searched in rows 34 to 45 of each white key, one column in from both edges, against the
// idle fill with a tolerance of 40.
TEST_F (KeyboardTest, OnlyTheCsInsideTheRangeAreLabelled)
{
    const auto image = paint();
    const auto idle = keyBlack.interpolatedWith (keyWhite, 0.1f);
    juce::StringArray labelled;

    for (int note = 21; note <= 117; ++note)
    {
        if (isBlackNote (note))
            continue;

        const auto key = keyboard.getRectangleForKey (note);
        const int x0 = juce::roundToInt (key.getX()) + 1, x1 = juce::roundToInt (key.getRight()) - 1;
        const int ink = countInk (image, idle, 40, { x0, 47 - 13, x1 - x0, 12 });

        if (ink > 0)
            labelled.add (juce::String (note));
    }

    EXPECT_EQ (labelled, juce::StringArray ({ "24", "36", "48", "60", "72", "84", "96", "108" }));
}

TEST_F (KeyboardTest, TheLeftmostKeyHasNoLeftEdge)
{
    const auto drawKey = [&] (int note)
    {
        // drawWhiteNote is called directly, with the key's left edge at column 5 of a 40 x 47
        // image, so single keys can be checked apart from the component.
        return paintToImage (40, 47, [&] (juce::Graphics& g)
                             {
                                 keyboard.drawWhiteNote (note, g, { 5.0f, 0.0f, 15.12f, 47.0f }, false, false, {}, {});
                             });
    };

    const auto idle = keyBlack.interpolatedWith (keyWhite, 0.1f);
    const auto separator = idle.overlaidWith (keyWhite.withAlpha ((juce::uint8) 0x8c));

    // Note 21 is the leftmost key, so column 5 shows only its fill; note 23 has a key left of it,
    // so its column 5 carries the separator.
    for (int y : { 1, 20, 45 })
    {
        EXPECT_TRUE (pixelIs (drawKey (21), 5, y, idle, 2)) << y;
        EXPECT_TRUE (pixelIs (drawKey (23), 5, y, separator, 3)) << y;
    }

    // The key spans columns 5 to 19 and rows 1 to 45 only.
    EXPECT_EQ (inkBounds (drawKey (23), transparent, 0), juce::Rectangle<int> (5, 1, 15, 45));
}

TEST_F (KeyboardTest, BlackAndWhitePaletteColours)
{
    // The expectations below hold for palette 0 only when its foreground is white and its
    // secondary black.
    const auto plain = plainPaletteColours (0);
    keyboard.setPaletteColours (plain.foreground, plain.secondary);

    const int x = middleOf (62), y = 30; // D4: no label, below the black keys
    const auto idleImage = paint();

    // The idle white key fill is grey (26), 10 % of the way from black to white.
    EXPECT_TRUE (pixelIs (idleImage, x, y, grey (26), 2)) << "10 %";

    // Separators: white at alpha 0x8c over the key.
    EXPECT_TRUE (pixelIs (idleImage, leftOf (62), y, grey (26).overlaidWith (keyWhite.withAlpha ((juce::uint8) 0x8c)), 3));

    // The frame: white at alpha 0xa6 over black.
    for (auto point : { juce::Point<int> (0, 0), juce::Point<int> (0, 30), juce::Point<int> (400, 46), juce::Point<int> (861, 20) })
        EXPECT_TRUE (pixelIs (idleImage, point.x, point.y, grey (0xa6), 2)) << point.toString();

    // Hovered (JUCE finds the key under the mouse only on screen).
    const auto hovered = paintToImage (40, 47, [&] (juce::Graphics& g)
                                       {
                                           keyboard.drawWhiteNote (62, g, { 5.0f, 0.0f, 15.12f, 47.0f }, false, true, {}, {});
                                       });
    // Column 12 is inside the key drawn from 5 to 20; hovering lifts the fill to 30 %, grey (77).
    EXPECT_TRUE (pixelIs (hovered, 12, y, grey (77), 2)) << "30 %";
    EXPECT_TRUE (pixelIs (hovered, 5, y, grey (77).overlaidWith (keyWhite.withAlpha ((juce::uint8) 0x8c)), 3));

    state.noteOn (1, 62, 1.0f);
    const auto pressed = paint();
    // A pressed key is filled with the foreground, white here.
    EXPECT_TRUE (pixelIs (pressed, x, y, keyWhite, 0));
    EXPECT_TRUE (pixelIs (pressed, leftOf (62), y, keyBlack, 0)); // its edge in the background
}

TEST_F (KeyboardTest, ANoteInTheStateLightsItsKey)
{
    // Middle columns of C4 and C#4; row 30 lies below the black keys and row 12 inside them.
    const int c4 = middleOf (60), cSharp = middleOf (61);
    const auto idle = paint();
    EXPECT_TRUE (pixelIs (idle, c4, 30, grey (26), 2));
    EXPECT_TRUE (pixelIs (idle, cSharp, 12, keyBlack, 0));

    // Velocity 0.5 on channel 3 lights the key just as velocity 1 on channel 1 does.
    state.noteOn (3, 60, 0.5f);  // any channel
    state.noteOn (1, 61, 1.0f);
    const auto lit = paint();

    EXPECT_TRUE (pixelIs (lit, c4, 30, keyWhite, 0));
    EXPECT_TRUE (pixelIs (lit, cSharp, 12, keyWhite, 0));
    EXPECT_TRUE (pixelIs (lit, leftOf (61), 12, keyBlack, 0)); // its outline in the background

    // The pressed C's label turns dark.
    const auto key = keyboard.getRectangleForKey (60);
    // Ink here means pixels that differ from the white fill by more than 40, in a 13 x 12 box at
    // row 34 of the key.
    EXPECT_GT (countInk (lit, keyWhite, 40, { juce::roundToInt (key.getX()) + 1, 34, 13, 12 }), 0);

    state.noteOff (3, 60, 0.0f);
    state.noteOff (1, 61, 0.0f);
    // After both notes are off, the image must match the idle one pixel for pixel.
    EXPECT_TRUE (imagesMatch (paint(), idle, 0));
}

TEST_F (KeyboardTest, BlackKeyOutlines)
{
    const auto drawKey = [&] (bool down, bool over)
    {
        return paintToImage (20, 47, [&] (juce::Graphics& g)
                             {
                                 // The key sits at column 5 of a 20 x 47 image, 9 wide and 26.32
                                 // high, as in the window.
                                 keyboard.drawBlackNote (61, g, { 5.0f, 0.0f, 9.0f, 26.32f }, down, over, {});
                             });
    };

    // Each state names the fill and outline expected; hovering only brightens the outline to full
    // white, and pressing swaps black and white whether hovered or not.
    struct Case { const char* name; bool down, over; juce::Colour fill, outline; };
    const Case cases[] = {
        { "idle", false, false, keyBlack, keyWhite.withAlpha ((juce::uint8) 166) },
        { "hovered", false, true, keyBlack, keyWhite },
        { "pressed", true, false, keyWhite, keyBlack },
        { "pressed and hovered", true, true, keyWhite, keyBlack },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = drawKey (c.down, c.over);
        // The expected outline pixel is the outline colour composited over that state's fill.
        const auto outline = c.fill.overlaidWith (c.outline);

        EXPECT_TRUE (pixelIs (image, 9, 12, c.fill, 0));
        EXPECT_TRUE (pixelIs (image, 5, 12, outline, 1));     // left
        EXPECT_TRUE (pixelIs (image, 13, 12, outline, 1));    // right
        EXPECT_TRUE (pixelIs (image, 9, 25, outline, 1));     // bottom: round (26.32) - 1
        // Row 0 stays empty: the key's ink starts at row 1 and ends at row 25.
        EXPECT_EQ (inkBounds (image, transparent, 0), juce::Rectangle<int> (5, 1, 9, 25));
    }
}

TEST_F (KeyboardTest, PaletteColoursAndColourIds)
{
    const auto green = plainPaletteColours (1);
    keyboard.setPaletteColours (green.foreground, green.secondary);

    EXPECT_EQ (keyboard.getForeground(), green.foreground);
    EXPECT_EQ (keyboard.getBackground(), green.secondary);
    // Both note colours are the palette's secondary colour, the separators its foreground, and the
    // scroll buttons' background is transparent.
    EXPECT_EQ (keyboard.findColour (juce::MidiKeyboardComponent::whiteNoteColourId), green.secondary);
    EXPECT_EQ (keyboard.findColour (juce::MidiKeyboardComponent::blackNoteColourId), green.secondary);
    EXPECT_EQ (keyboard.findColour (juce::MidiKeyboardComponent::keySeparatorLineColourId), green.foreground);
    EXPECT_TRUE (keyboard.findColour (juce::KeyboardComponentBase::upDownButtonBackgroundColourId).isTransparent());

    const auto image = paint();
    // Idle white keys are the secondary colour moved 10 % toward the foreground; idle black keys
    // are the secondary colour itself.
    EXPECT_TRUE (pixelIs (image, middleOf (62), 30, green.secondary.interpolatedWith (green.foreground, 0.1f), 2));
    EXPECT_TRUE (pixelIs (image, middleOf (61), 12, green.secondary, 0));
}
