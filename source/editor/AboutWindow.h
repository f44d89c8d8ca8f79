#pragma once

#include "toolkit/TavricBubble.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace kelvane
{
    // The About box: the logo, the product's name and version, the credits and
    // a notice, in a rounded box centred in the window it covers. Clicking the
    // logo often enough brings up a speech bubble; any other click closes it.
    // It starts hidden; show() brings it up. Message thread only.
    class AboutWindow : public juce::Component,
                        private juce::ChangeListener
    {
    public:
        static constexpr int boxWidth = 240;
        static constexpr int boxHeight = 360;
        static constexpr int fadeMilliseconds = 35;
        static constexpr int bubbleFadeMilliseconds = 300;

        // The labels, in their order from the top.
        enum LabelIndex
        {
            nameLabel = 0,
            versionLabel = 1,
            firstCreditLabel = 2, // eight lines: a role (bold), then who (plain)
            noticeLabel = 10,
            labelCount = 11
        };

        AboutWindow();
        ~AboutWindow() override;

        // Laid out, brought to the front without the keyboard focus and faded
        // in; the click counts start again and the bubble goes.
        void show();

        // Fades out and then hides, when visible and not fully transparent.
        void hide();

        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent&) override;

        juce::Rectangle<int> getBoxBounds() const noexcept { return { boxX, boxY, boxWidth, boxHeight }; }
        const juce::Label& getLabel (int index) const { return labels[(size_t) index]; }
        juce::Label& getLabel (int index) { return labels[(size_t) index]; }
        const juce::Drawable* getLogo() const noexcept { return logo.get(); }
        juce::Drawable* getLogo() noexcept { return logo.get(); }
        const tavric::TavricBubble& getBubble() const noexcept { return bubble; }
        tavric::TavricBubble& getBubble() noexcept { return bubble; }
        int getLogoClicks() const noexcept { return logoClicks; }
        int getOutsideClicks() const noexcept { return outsideClicks; }

        // What a logo click does by its count since the window was shown: the
        // bubble's new text, or nothing (empty). The 4th also fades the bubble in.
        static juce::String bubbleTextForLogoClick (int count);
        static constexpr int logoClicksThatShowTheBubble = 4;

        // The texts; the build text, the credits and the notice are kept
        // scrambled in the program.
        static juce::String nameText();
        static juce::String versionText();
        static juce::String creditText (int line); // 0 to 7
        static juce::String noticeText();

        // The faces the texts are drawn in: every one embedded, so they draw
        // with no font installed.
        static juce::Font labelFont (int index);
        static juce::Font bubbleFont();

    private:
        void layOut();
        void fadeInBubble();
        void hideBubble();
        void changeListenerCallback (juce::ChangeBroadcaster*) override;

        std::unique_ptr<juce::Drawable> logo;
        std::array<juce::Label, labelCount> labels;
        tavric::TavricBubble bubble { 0.99f };
        juce::ComponentAnimator animator;

        int boxX = 1, boxY = 1;
        int outsideClicks = 0;
        int clickLimit = 1;
        int logoClicks = 0;
        bool fadingOut = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutWindow)
    };
}
