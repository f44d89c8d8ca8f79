#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavric
{
    // The browser's small buttons: nine vector icons drawn at the button's
    // own size, no pictures. The owner sets the icon and the colours from its
    // theme and repaints.
    class PresetBrowserIconButton : public juce::Button
    {
    public:
        enum Icon
        {
            addIcon = 0,
            removeIcon,
            moveToIcon,
            importIcon,
            exportIcon,
            deleteIcon,
            showInFolderIcon,
            photoIcon,
            darkModeIcon
        };

        explicit PresetBrowserIconButton (const juce::String& name);

        void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

        // 0 to 8 picks the drawing; any other value draws only the hover fill.
        int iconId = 0;
        juce::Colour accentColour { 0xffd8ded8 };   // hover fill (its alpha is replaced)
        juce::Colour iconColour { 0xff74746f };
        juce::Colour pressedColour { 0xff202020 };

        // The box the icon is drawn in, for a button of this size.
        static juce::Rectangle<float> iconBox (float width, float height);

        // The hover fill: the accent's colour with a fixed alpha, so a theme's
        // own accent alpha never shows through.
        static juce::Colour hoverFill (juce::Colour accent, bool pressed, int hoverAlpha);

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserIconButton)
    };

    // The cross that closes the browser (and the save window).
    class PresetBrowserCloseButton : public juce::Button
    {
    public:
        PresetBrowserCloseButton();

        void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

        juce::Colour accentColour { 0xffd8ded8 };
        juce::Colour iconColour { 0xff74746f };
        juce::Colour pressedColour { 0xff202020 };

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserCloseButton)
    };

    // The crescent moon of the dark-mode button, in its 90 x 90 design box.
    juce::Path makeMoonPath();
}
