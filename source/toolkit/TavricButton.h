#pragma once

#include "ParameterLock.h"
#include "ParameterMenus.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tavric
{
    // The toolkit's button: one picture when off, another when on. It can be
    // bound to a host parameter (on above 0.5), locked against randomisation
    // through the shared lock menu, toggled with the mouse wheel when it is
    // bound, and it ignores the keyboard.
    //
    // Like the knob it does not write its parameter: its attachment
    // (ButtonAttachment) does, except for a momentary button's press and
    // release.
    class TavricButton : public juce::ImageButton,
                         public juce::ActionBroadcaster,
                         private juce::Timer
    {
    public:
        TavricButton();
        ~TavricButton() override;

        // Pictures at imageScale pixels per component pixel; no hover picture.
        void setButtonImages (const juce::Image& offImage, const juce::Image& onImage, float opacity, bool resize);
        void setImageScale (int newScale);

        void setup (juce::RangedAudioParameter* parameterToUse, const juce::Image& offImage, const juce::Image& onImage, int x, int y);
        void setupWithListener (const juce::Image& offImage, const juce::Image& onImage, int x, int y, juce::Button::Listener* listener);
        void addListeners (juce::Button::Listener* buttonListener, juce::ActionListener* actionListener);

        juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }
        void syncFromParameter();

        // A button that cannot be locked counts as locked, so the randomiser leaves it alone.
        void setLockable (bool shouldBeLockable);
        void setLocked (bool shouldBeLocked);
        bool isLockable() const noexcept { return parameterLock.isLockable(); }
        bool isLocked() const noexcept { return parameterLock.isLocked(); }
        const juce::ImageComponent& getLockIcon() const noexcept { return parameterLock.getLockIcon(); }

        // The padlock at the button's top-left again (after the button moved),
        // in front of the other children, without taking the focus.
        void positionLockIcon();

        // Where the padlock sits from the button's top-left in its parent;
        // (2, 2) by default.
        void setLockIconOffset (juce::Point<int> offset) { parameterLock.setIconOffset (offset); }

        void setSwapMouseButtons (bool shouldSwap) { swapMouseButtons = shouldSwap; }

        void buildContextMenu();
        void showContextMenu();
        void handleMenuResult (int itemId);
        const juce::PopupMenu& getContextMenu() const noexcept { return contextMenu; }

        // The on picture while the state is on, else the off picture.
        juce::Image getCurrentImage() const;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void visibilityChanged() override;
        void lookAndFeelChanged() override;
        void parentHierarchyChanged() override;
        bool keyPressed (const juce::KeyPress&) override;
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        int imageScale = 1;
        int imageWidth = 1, imageHeight = 1;
        bool midiLearnable = false;
        int midiLearnState = 0;
        bool midiLearnRemoved = false;
        int learnedController = -1;
        bool momentary = false;           // press writes 1, release 0
        int menuOnGrandparent = 0;

        // How long a button that does not toggle shows its on picture after release.
        static constexpr int flashMilliseconds = 80;

    private:
        void timerCallback() override;
        void resetMomentary();
        void writeParameter (float value);
        void sizeFromImage();

        ParameterLock parameterLock { *this, { /* lockedWhileNotLockable */ true, /* raiseIconOnChange */ true } };
        juce::PopupMenu contextMenu;
        bool swapMouseButtons = false;
        bool pressedAsButton = false;
        float imageOpacity = 1.0f;
        juce::RangedAudioParameter* parameter = nullptr;
        const ParameterMenu menuItems { ParameterMenu::knobAndButtonIdBase };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavricButton)
    };
}
