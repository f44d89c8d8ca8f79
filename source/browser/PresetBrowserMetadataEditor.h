#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavric
{
    // The browser's text field: its own rounded fill and outline, and a
    // placeholder it draws itself (the framework's empty-field hint stays off).
    class PresetBrowserMetadataEditor : public juce::TextEditor
    {
    public:
        PresetBrowserMetadataEditor();

        void setPlaceholder (const juce::String& text, juce::Colour colour);
        const juce::String& getPlaceholder() const noexcept { return placeholder; }

        // True when the placeholder shows with the field's present text and focus.
        bool isPlaceholderShown() const;

        void paint (juce::Graphics&) override;
        void paintOverChildren (juce::Graphics&) override;
        void focusGained (FocusChangeType) override;
        void focusLost (FocusChangeType) override;
        void focusOfChildComponentChanged (FocusChangeType) override;

        // The search field hides its placeholder while it has the focus.
        bool placeholderOnlyWhenUnfocused = false;

        juce::Colour fillColour { 0xffffffff };
        juce::Colour outlineColour { 0xffa8aca8 };
        juce::Colour focusOutlineColour { 0xff777d77 };

    private:
        juce::String placeholder;
        juce::Colour placeholderColour { juce::Colours::transparentBlack };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserMetadataEditor)
    };
}
