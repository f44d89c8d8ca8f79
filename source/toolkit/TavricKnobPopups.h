#pragma once

#include "TavricKnob.h"

namespace tavric
{
    // The knob's value in a bubble whose arrow points at the knob (value style
    // popupDisplay). The knob deletes it when its timer runs out.
    class TavricKnob::PopupDisplayComponent : public juce::BubbleComponent,
                                              public juce::Timer
    {
    public:
        PopupDisplayComponent (TavricKnob& owner, float opacity);

        void setText (const juce::String& newText);
        const juce::String& getText() const noexcept { return text; }

        void getContentSize (int& width, int& height) override;
        void paintContent (juce::Graphics&, int width, int height) override;
        void timerCallback() override;

    private:
        TavricKnob& owner;
        juce::Font font;
        juce::String text;
        float opacity;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupDisplayComponent)
    };

    // The knob's value in a rounded box under it that fades in and out
    // (value style valueBubble).
    class TavricKnob::TavricBubbleKnob : public juce::Component,
                                         public juce::Timer
    {
    public:
        TavricBubbleKnob (TavricKnob& owner, float opacity);

        // Takes the text and sizes the box to it under the knob; a fade under
        // way jumps to its end.
        void setText (const juce::String& newText);
        const juce::String& getText() const noexcept { return text; }

        void fadeIn (bool quick);
        void hideBubble (bool quick);

        void paint (juce::Graphics&) override;
        void timerCallback() override;

        float targetOpacity;

    private:
        juce::ComponentAnimator animator;
        TavricKnob& owner;
        juce::Font font;
        juce::String text;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavricBubbleKnob)
    };

    // A box under the knob in which the user types a value (Edit Value).
    // Return writes the parameter inside a host gesture and keeps the box open
    // for the next value; Escape and losing the focus close it.
    class TavricKnob::TavricBubbleEditValueKnob : public juce::Component,
                                                  public juce::Timer,
                                                  public juce::TextEditor::Listener
    {
    public:
        TavricBubbleEditValueKnob (TavricKnob& owner, float opacity);
        ~TavricBubbleEditValueKnob() override;

        void paint (juce::Graphics&) override;
        void resized() override;

        void textEditorReturnKeyPressed (juce::TextEditor&) override;
        void textEditorEscapeKeyPressed (juce::TextEditor&) override;
        void textEditorFocusLost (juce::TextEditor&) override;

        // Fades in over 300 ms.
        void fadeIn();
        void hideBubble();
        void timerCallback() override;

        juce::TextEditor& getEditor() noexcept { return editor; }

        float targetOpacity;

    private:
        TavricKnob& owner;
        juce::TextEditor editor;
        juce::ComponentAnimator animator;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavricBubbleEditValueKnob)
    };
}
