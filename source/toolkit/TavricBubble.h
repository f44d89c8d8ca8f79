#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavric
{
    // A speech bubble: a rounded box with a text and, optionally, an arrow.
    // It starts hidden and transparent; a click or hide() fades it out and
    // sends a change message.
    class TavricBubble : public juce::Component,
                         public juce::ChangeBroadcaster
    {
    public:
        explicit TavricBubble (float opacityWhenShown);

        void setText (const juce::String& newText);
        const juce::String& getText() const noexcept { return text; }

        void hide();

        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent&) override;

        juce::Font font;
        float targetOpacity;
        bool hasArrow = false;
        int arrowKind = 2;                  // 1 arrow at the top, 2 at the bottom
        int bodyWidth = 100, bodyHeight = 20;
        int arrowLength = 10;
        float arrowTipX = 12.5f;

        // Laid out with the component (resized), where its height is known.
        juce::Rectangle<float> bodyRect;
        float tipX = 0.0f, tipY = 0.0f;

    private:
        juce::String text;
        juce::ComponentAnimator animator;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavricBubble)
    };
}
