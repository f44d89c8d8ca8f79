/*
 * Renders each button's off and on pictures as ARGB images at a chosen pixel scale, from a fixed
 * table of eight rows of texts and sizes. makeButtonImage draws a rounded face in colours picked
 * by on/off and small, then either a drawn keyboard icon (when the text equals midiKeysIconText)
 * or the text in the pixel font. buttonLabelArea and toggleLockIconOffset compute where that
 * content lands without drawing. rebuildButtonImages makes one off/on pair per row in table order,
 * and giveButtonImages hands a pair and its scale to a TavricButton.
 */
#include "ButtonImages.h"

#include "PixelFont.h"

#include <algorithm>
#include <cmath>

namespace kelvane
{
namespace
{
    struct ButtonImageColours
    {
        juce::Colour fill, outline, text;
        bool hasOutline;
    };

    // Small buttons lose their outline when on and swap fill and text colours. Large buttons keep
    // a foreground outline and swap the foreground and secondary colours between fill and text.
    ButtonImageColours buttonImageColours (juce::Colour foreground, juce::Colour secondary, bool on, bool small)
    {
        if (small)
            return on ? ButtonImageColours { secondary, {}, foreground, false }
                      : ButtonImageColours { foreground, secondary, secondary, true };

        return on ? ButtonImageColours { foreground, foreground, secondary, true }
                  : ButtonImageColours { secondary, foreground, foreground, true };
    }

    // A keyboard of seven white keys with black keys at 1, 2, 4, 5 and 6,
    // 35 x 18 with its top-left corner at the origin.
    void drawMidiKeysIcon (juce::Graphics& g)
    {
        g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, 35.0f, 18.0f), 1.0f);

        // Dividers fall at x = 5, 10, ... 30. The one at i = 3 runs full height, with no black
        // key; each of the others starts at y 10 and carries a 3-wide black key centred on it.
        for (int i = 1; i <= 6; ++i)
        {
            const bool blackKey = i != 3;
            g.drawVerticalLine (5 * i, blackKey ? 10.0f : 0.0f, 18.0f);

            if (blackKey)
                g.fillRect (juce::Rectangle<float> ((float) (5 * i - 1), 0.0f, 3.0f, 10.0f));
        }
    }
}

float buttonFontHeight (int width, bool small)
{
    // Only large buttons wider than 99 pixels, such as the 104-wide rows, get 13; all others get
    // 10.
    return ! small && width > 99 ? 13.0f : 10.0f;
}

int buttonImageScaleFor (double shownPixelScale) noexcept
{
    // Scales at or below buttonImageScale, and NaN, give buttonImageScale.
    if (! (shownPixelScale > (double) buttonImageScale))
        return buttonImageScale;

    // A hair over a whole number is that number: 2.0000001 stays 2.
    const auto scale = std::ceil (shownPixelScale - 1.0e-6);
    // A scale of 1.5 rounds up to 2 before the lower bound is applied; anything at or above
    // buttonImageMaxScale gives that maximum.
    return scale >= (double) buttonImageMaxScale ? buttonImageMaxScale : std::max (buttonImageScale, (int) scale);
}

juce::Image makeButtonImage (const juce::String& text, int width, int height,
                             juce::Colour foreground, juce::Colour secondary, bool on, bool small, int scale)
{
    // An invalid scale falls back to the default instead of failing.
    if (scale < 1 || scale > buttonImageMaxScale)
        scale = buttonImageScale;

    // Sizes outside 1..buttonImageMaxSide give a null image, which keeps width * scale bounded.
    if (width < 1 || height < 1 || width > buttonImageMaxSide || height > buttonImageMaxSide)
        return {};

    juce::Image image (juce::Image::ARGB, width * scale, height * scale, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) scale));

    const auto colours = buttonImageColours (foreground, secondary, on, small);
    const float w = (float) width, h = (float) height;
    // The face is inset by 1 on every side, and its size never goes below zero.
    const juce::Rectangle<float> face (1.0f, 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f));

    g.setColour (colours.fill);
    g.fillRoundedRectangle (face, 1.0f);

    if (colours.hasOutline)
    {
        g.setColour (colours.outline);
        g.drawRoundedRectangle (face, 1.0f, 1.0f);
    }

    g.setColour (colours.text);

    if (text == midiKeysIconText)
    {
        // The transform centres the 35 x 18 icon: for a 46 x 28 button it moves by (5.5, 5).
        g.addTransform (juce::AffineTransform::translation ((w - 35.0f) / 2.0f, (h - 18.0f) / 2.0f));
        drawMidiKeysIcon (g);
        return image;
    }

    g.setFont (pixelFont (buttonFontHeight (width, small)));
    g.drawText (text, juce::Rectangle<float> (0.0f, 0.0f, w, h), juce::Justification::centred, true);
    return image;
}

juce::Rectangle<float> buttonLabelArea (const juce::String& text, int width, int height, bool small)
{
    const auto w = (float) width, h = (float) height;

    if (text == midiKeysIconText)
        return { (w - 35.0f) / 2.0f, (h - 18.0f) / 2.0f, 35.0f, 18.0f };

    const auto font = pixelFont (buttonFontHeight (width, small));
    // The text width is capped at the button's width, since the drawn text is fitted inside it.
    const auto textWidth = juce::jmin (font.getStringWidthFloat (text), w);
    return { (w - textWidth) / 2.0f, (h - font.getHeight()) / 2.0f, textWidth, font.getHeight() };
}

juce::Point<int> toggleLockIconOffset (const juce::String& offText, const juce::String& onText,
                                       int width, int height, bool small)
{
    constexpr int inset = 2, size = 13, clearance = 1;

    const auto left = juce::jmin (buttonLabelArea (offText, width, height, small).getX(),
                                  buttonLabelArea (onText, width, height, small).getX());

    // If both labels start at x 16 or beyond (2 + 13 + 1), the icon fits to their left at (2, 2).
    if (left >= (float) (inset + size + clearance))
        return { inset, inset };

    // Its last row is the picture's clear edge row, so it touches nothing below.
    return { inset, 1 - size };
}

const std::array<ButtonImageRow, 8>& buttonImageRows()
{
    // Each row gives a first string, the off text, the on text, the width, the height and small,
    // which is how makeButtonImages reads them; rebuildButtonImages keeps this order.
    static const std::array<ButtonImageRow, 8> rows { {
        { "MIDI_KEYS",   midiKeysIconText, midiKeysIconText,  46, 28, false },
        { "RING MOD",    "RING MOD",       "RING MOD",       104, 28, false },
        { "DOWNSAMPLE",  "DOWNSAMPLE",     "DOWNSAMPLE",     104, 28, false },
        { "SLOPE",       "12 dB/OCT",      "24 dB/OCT",       74, 30, false },
        { "SOFT CLIP",   "SOFT CLIP",      "SOFT CLIP",       58, 14, true },
        { "trip ON/OFF", "OFF",            "ON",              34, 14, true },
        { "SYNC",        "SYNC",           "SYNC",            36, 14, true },
        { "PHASE",       "PHASE",          "PHASE",           34, 14, true },
    } };

    return rows;
}

ButtonImages makeButtonImages (const ButtonImageRow& row, juce::Colour foreground, juce::Colour secondary, int scale)
{
    return { makeButtonImage (row.offText, row.width, row.height, foreground, secondary, false, row.small, scale),
             makeButtonImage (row.onText, row.width, row.height, foreground, secondary, true, row.small, scale) };
}

std::vector<ButtonImages> rebuildButtonImages (juce::Colour foreground, juce::Colour secondary, int scale)
{
    std::vector<ButtonImages> images;

    // Pair n in the result belongs to row n of the table.
    for (const auto& row : buttonImageRows())
        images.push_back (makeButtonImages (row, foreground, secondary, scale));

    return images;
}

void giveButtonImages (tavric::TavricButton& button, const ButtonImages& images, int scale)
{
    button.setButtonImages (images.off, images.on, 1.0f, false);
    button.setImageScale (scale);
}
}
