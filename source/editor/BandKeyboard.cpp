/*
 * Draws a one-row MIDI keyboard over notes 21..117 in two palette colours on top of JUCE's
 * MidiKeyboardComponent, which still handles the key state, the mouse and the order of drawing.
 * resized sets the white-key width so the 57 white keys fill the width. getKeyPosition replaces
 * the base's black-key placement with odd-width keys centred on a pixel column. drawWhiteNote and
 * drawBlackNote fill the keys themselves and ignore the colours the base passes in;
 * setPaletteColours stores the two colours and copies them into the base's colour ids.
 */
#include "BandKeyboard.h"

#include "PixelFont.h"

namespace kelvane
{
namespace
{
    bool isBlack (int note) noexcept
    {
        // Negative notes wrap into 0..11 as well: -1 gives 11.
        const int n = ((note % 12) + 12) % 12;
        // Semitones 1, 3, 6, 8 and 10 are C#, D#, F#, G# and A#.
        return n == 1 || n == 3 || n == 6 || n == 8 || n == 10;
    }

    constexpr juce::uint8 separatorAlpha = 0x8c;
    constexpr juce::uint8 outlineAlpha = 0xa6;
    constexpr float labelHeight = 9.0f;
}

BandKeyboard::BandKeyboard (juce::MidiKeyboardState& keyboardState)
    : juce::MidiKeyboardComponent (keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    setAvailableRange (lowestNote, highestNote);
    setBlackNoteLengthProportion (0.56f);
    setBlackNoteWidthProportion (blackKeyWidthRatio);
    setKeyPressBaseOctave (4);
    setWantsKeyboardFocus (false);

    // The colour ids follow the two colours from the start.
    setPaletteColours (foreground, background);
}

void BandKeyboard::setPaletteColours (juce::Colour newForeground, juce::Colour newBackground)
{
    foreground = newForeground;
    background = newBackground;

    setColour (whiteNoteColourId, background);
    setColour (blackNoteColourId, background);
    setColour (keySeparatorLineColourId, foreground);
    // The base's scroll buttons get a transparent background.
    setColour (upDownButtonBackgroundColourId, juce::Colours::transparentBlack);
    repaint();
}

//==============================================================================
int BandKeyboard::blackKeyWidth (float whiteKeyWidth) noexcept
{
    const float scaled = blackKeyWidthRatio * whiteKeyWidth;

    // Not a number or absurd sizes: the narrowest key.
    if (! (scaled >= 0.0f && scaled < 1.0e6f))
        return 3;

    // The scaled width is rounded, then OR-ing with 1 makes it odd. A white width of 14 gives 8.4,
    // then 8, then 9; a white width of 3 gives 2, then 3.
    return juce::jmax (3, juce::roundToInt (scaled) | 1);
}

float BandKeyboard::blackKeyLeft (float nextWhiteStart, float firstKeyStart, float whiteKeyWidth) noexcept
{
    const float d = (float) blackKeyWidth (whiteKeyWidth);
    // The offset from the first key is rounded to a whole pixel and 0.5 is added to reach that
    // pixel's centre, then half the width is subtracted. For a boundary at 14.2, first key at 0
    // and width 9, the key spans 10 to 19, centred on 14.5.
    return (float) juce::roundToInt (nextWhiteStart - firstKeyStart) + 0.5f + firstKeyStart - d / 2.0f;
}

juce::String BandKeyboard::keyLabel (int note)
{
    // The Cs in range are 24 (C1) through 108 (C8); 60 gives "C" + (5 - 1) = C4.
    if (note < lowestNote || note > highestNote || note % 12 != 0)
        return {};

    return "C" + juce::String (note / 12 - 1);
}

juce::Range<float> BandKeyboard::getKeyPosition (int midiNoteNumber, float targetKeyWidth) const
{
    if (! isBlack (midiNoteNumber))
        return juce::MidiKeyboardComponent::getKeyPosition (midiNoteNumber, targetKeyWidth);

    const auto startOf = [this, targetKeyWidth] (int note)
    {
        return juce::MidiKeyboardComponent::getKeyPosition (note, targetKeyWidth).getStart();
    };

    // The note after a black key is always a white key, and 117 is an A, so a black key always has
    // a following white key to centre on.
    const float left = blackKeyLeft (startOf (midiNoteNumber + 1), startOf (lowestNote), targetKeyWidth);
    return { left, left + (float) blackKeyWidth (targetKeyWidth) };
}

void BandKeyboard::resized()
{
    // A 570-pixel width gives white keys 10 wide; the minimum of 1 keeps the width from reaching
    // zero.
    setKeyWidth (juce::jmax ((float) getWidth() / (float) whiteKeyCount, 1.0f));
    juce::MidiKeyboardComponent::resized();
}

//==============================================================================
void BandKeyboard::paint (juce::Graphics& g)
{
    g.fillAll (background);

    {
        juce::Graphics::ScopedSaveState saved (g);
        // The keys are clipped 1 pixel inside the edge so the outline drawn afterwards is never
        // covered.
        g.reduceClipRegion (1, 1, getWidth() - 2, getHeight() - 2);

        // The base's background, then octave by octave the white keys of the
        // range and then its black keys.
        juce::MidiKeyboardComponent::paint (g);
    }

    g.setColour (foreground.withAlpha (outlineAlpha));
    g.drawRect (0, 0, getWidth(), getHeight(), 1);
}

void BandKeyboard::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area,
                                  bool isDown, bool isOver, juce::Colour, juce::Colour)
{
    const int x0 = juce::roundToInt (area.getX());
    const int x1 = juce::roundToInt (area.getRight());
    const int height = getHeight();

    // A pressed key is filled with the foreground; otherwise the background is mixed 10% towards
    // the foreground, or 30% when hovered.
    g.setColour (isDown ? foreground : background.interpolatedWith (foreground, isOver ? 0.3f : 0.1f));
    g.fillRect (x0, 1, x1 - x0, height - 2);

    // The first key's left edge would lie on the frame.
    if (note != lowestNote)
    {
        g.setColour (isDown ? background : foreground.withAlpha (separatorAlpha));
        g.fillRect (x0, 1, 1, height - 2);
    }

    if (note % 12 == 0)
    {
        // The octave label sits in the key's bottom 13 pixels, or in the whole key if it is
        // shorter.
        const float labelArea = juce::jmin (area.getHeight(), 13.0f);
        g.setColour (isDown ? background : foreground);
        g.setFont (pixelFont (labelHeight));
        g.drawText ("C" + juce::String (note / 12 - 1),
                    juce::Rectangle<float> (area.getX(), area.getBottom() - labelArea, area.getWidth(), labelArea),
                    juce::Justification::centred, false);
    }
}

void BandKeyboard::drawBlackNote (int, juce::Graphics& g, juce::Rectangle<float> area,
                                  bool isDown, bool isOver, juce::Colour)
{
    const int x0 = juce::roundToInt (area.getX());
    const int x1 = juce::roundToInt (area.getRight());
    const int bottom = juce::roundToInt (area.getBottom()) - 1;

    // A pressed key swaps the two colours. The frame drawn next is 1-pixel columns at both sides
    // plus a bottom row at y = bottom, at 65% alpha unless hovered.
    g.setColour (isDown ? foreground : background);
    g.fillRect (x0, 1, x1 - x0, bottom);

    g.setColour (isDown ? background : foreground.withAlpha (isOver ? 1.0f : 0.65f));
    g.fillRect (x0, 1, 1, bottom);
    g.fillRect (x1 - 1, 1, 1, bottom);
    g.fillRect (x0, bottom, x1 - x0, 1);
}
}
