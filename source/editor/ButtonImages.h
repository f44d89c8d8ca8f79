#pragma once

#include "toolkit/TavricButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace kelvane
{
    // The text that draws the keyboard icon instead of letters.
    inline constexpr const char* midiKeysIconText = "MIDI_KEYS";

    // Button pictures are drawn at twice their logical size, so they stay
    // sharp up to an editor scale of 2; nothing larger than this on a side.
    inline constexpr int buttonImageScale = 2;
    inline constexpr int buttonImageMaxSide = 4096;

    // Above a shown pixel scale of 2 (editor scale times display scale) the
    // pictures are made at that scale, rounded up to whole pixels per button
    // pixel, up to the most a button takes (3).
    inline constexpr int buttonImageMaxScale = 3;
    int buttonImageScaleFor (double shownPixelScale) noexcept;

    // The pixel font's height on a button: 13 on large buttons more than
    // 99 wide, else 10.
    float buttonFontHeight (int width, bool small);

    // One picture of a toggle button in the palette's foreground F and
    // secondary S, 2w x 2h pixels for a button of w x h (or scale times its
    // size); an empty image when a side is below 1 (or too big).
    //   large, on:  fill F, outline F, text S
    //   large, off: fill S, outline F, text F
    //   small, on:  fill S, no outline, text F
    //   small, off: fill F, outline S, text S
    juce::Image makeButtonImage (const juce::String& text, int width, int height,
                                 juce::Colour foreground, juce::Colour secondary, bool on, bool small,
                                 int scale = buttonImageScale);

    // What a picture's label covers, in the button's logical pixels: the text
    // centred in the button, or the keyboard icon.
    juce::Rectangle<float> buttonLabelArea (const juce::String& text, int width, int height, bool small);

    // Where a toggle's 13 x 13 padlock sits from the button's top-left: in
    // the top-left corner, 2 px in, while both labels leave that corner free;
    // otherwise on the button's top edge, above the labels, so no letter of
    // theirs is ever covered.
    juce::Point<int> toggleLockIconOffset (const juce::String& offText, const juce::String& onText,
                                           int width, int height, bool small);

    // The window's image toggle buttons and what their pictures show.
    struct ButtonImageRow
    {
        const char* button;
        const char* offText;
        const char* onText;
        int width, height;
        bool small;
    };

    const std::array<ButtonImageRow, 8>& buttonImageRows();

    struct ButtonImages
    {
        juce::Image off, on;
    };

    // Both pictures of one row in these colours.
    ButtonImages makeButtonImages (const ButtonImageRow& row, juce::Colour foreground, juce::Colour secondary,
                                   int scale = buttonImageScale);

    // Both pictures of every row, in the table's order.
    std::vector<ButtonImages> rebuildButtonImages (juce::Colour foreground, juce::Colour secondary,
                                                   int scale = buttonImageScale);

    // The button shows the pictures at half size: the logical size of its row.
    void giveButtonImages (tavric::TavricButton& button, const ButtonImages& images, int scale = buttonImageScale);
}
