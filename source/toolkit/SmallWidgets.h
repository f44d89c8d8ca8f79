#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavric
{
    // A label that can act as a link: with onMouseDown set it shows the
    // pointing hand and a click runs the function instead of the label's own
    // mouse handling.
    class TavricLabel : public juce::Label
    {
    public:
        TavricLabel() = default;
        ~TavricLabel() override;

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;

        std::function<void (const juce::MouseEvent&)> onMouseDown;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavricLabel)
    };

    // An invisible clickable spot; showArea tints it to find it while laying out.
    class ClickArea : public juce::Component
    {
    public:
        ClickArea();
        ~ClickArea() override;

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        bool showArea = false;
        std::function<void (const juce::MouseEvent&)> onMouseDown;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickArea)
    };

    // Draws a rounded panel whose edge colour shows as a one-pixel line under
    // the black outline. Shared by the two panel kinds below.
    void paintRoundedBox (juce::Graphics& g, int width, int height, int cornerRadius,
                          juce::Colour fill, juce::Colour edge, juce::Colour outline);

    // A rounded panel behind controls; it takes no mouse clicks and keeps its
    // painting in a cached image. The owner may animate it with the animator.
    class RoundedBox : public juce::Component
    {
    public:
        RoundedBox();

        void paint (juce::Graphics&) override;

        int cornerRadius = 3;
        juce::Colour fillColour { 0xff1f2020 };
        juce::Colour outlineColour { 0xff000000 };
        juce::Colour edgeColour { 0xff1f2122 };
        juce::ComponentAnimator animator;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoundedBox)
    };

    // The same panel for the window's top area, without an animator or image cache.
    class TavricTopBox : public juce::Component
    {
    public:
        TavricTopBox();

        void paint (juce::Graphics&) override;

        int cornerRadius = 3;
        juce::Colour fillColour { 0xff1f2020 };
        juce::Colour outlineColour { 0xff000000 };
        juce::Colour edgeColour { 0xff1f2122 };

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavricTopBox)
    };
}
