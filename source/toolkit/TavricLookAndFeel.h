#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavric
{
    // The maker's look for all of its products: light grey rounded popup
    // menus, the embedded Open Sans fonts, flat rounded text buttons, round
    // tick boxes, tooltips and a vector corner grip.
    //
    // Each editor owns one and installs it on itself, so its components
    // inherit it. It is never made JUCE's default look-and-feel, which would
    // outlive the editor; code that draws text with it resolves fonts through
    // it (resolveFont in TavricFonts.h).
    class TavricLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        TavricLookAndFeel();

        int getMinimumScrollbarThumbSize (juce::ScrollBar&) override;

        // Embedded faces first; the default sans-serif name and "TavricKnob"
        // become Open Sans (bold only for a font that is bold and nothing
        // else); a family the system does not have becomes Open Sans too,
        // since JUCE would draw it blank.
        juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&,
                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                          bool ticked, bool isEnabled,
                          bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
        void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                                bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                const juce::String& text, const juce::String& shortcutKeyText,
                                const juce::Drawable* icon, const juce::Colour* textColour) override;
        void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                         const juce::String& sectionName) override;
        juce::Font getPopupMenuFont() override;
        // Measured in the face that draws the item (see drawPopupMenuItem).
        void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                        int& idealWidth, int& idealHeight) override;
        void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
        int getDefaultMenuBarHeight() override;
        juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;
        int getPopupMenuBorderSize() override;

        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                           int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
        juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

        // JUCE draws the message boxes itself where the platform has none
        // (Linux): they take this look, its colours and Open Sans, or for
        // letters Open Sans lacks an installed face that has them.
        juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                              const juce::String& button1, const juce::String& button2,
                                              const juce::String& button3, juce::MessageBoxIconType iconType,
                                              int numButtons, juce::Component* associatedComponent) override;
        // The box with its icon whole, inside the box beside the text.
        void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                           juce::TextLayout&) override;
        juce::Font getAlertWindowTitleFont() override;
        juce::Font getAlertWindowMessageFont() override;
        juce::Font getAlertWindowFont() override;

        juce::Font getLabelFont (juce::Label&) override;
        juce::Font getSliderPopupFont (juce::Slider&) override;

        void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
        void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

        juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                               juce::Rectangle<int> parentArea) override;
        void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

        // The popup-menu highlight is the highlighted-background colour darkened by this.
        float highlightDarkening = 0.06f;
        // Alpha of the popup-menu background and highlight; also the horizontal scale of shortcut texts.
        float highlightAlpha = 1.0f;
        // Moves the tick dot of ticked popup-menu items down.
        float tickOffsetY = 0.0f;

    private:
        // The texts of the box being made (createAlertWindow), empty otherwise.
        juce::String alertTitle, alertMessage;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavricLookAndFeel)
    };

    // A tooltip's text in the popup-menu font and the colour, centred, in
    // lines of balanced length at most 400 wide.
    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);
}
