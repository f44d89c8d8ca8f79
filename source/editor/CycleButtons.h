#pragma once

#include "processor/tavric/TavricParameters.h"
#include "toolkit/ControlAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kelvane
{
    // A text button that steps through the choices of a choice parameter
    // (SHIFT), with a parameter-lock menu. The window sets its click action
    // to a step forward followed by onChange; a right press (or any press
    // with Ctrl) opens the lock menu, and the wheel steps too. With swapped
    // mouse buttons the left press opens the menu and the right one steps.
    //
    // Choices in the menu reach action listeners as the toolkit's lock
    // messages; the window keeps the locked-parameter list.
    class ChoiceCycleButton : public juce::TextButton,
                              public juce::ActionBroadcaster
    {
    public:
        // Lock menu items, the toolkit's knob and button numbering.
        enum LockMenuId
        {
            lockId = 1,
            unlockId = 2,
            lockAllId = 3,
            unlockAllId = 4
        };

        ChoiceCycleButton();
        ~ChoiceCycleButton() override;

        // Called after every step the button makes by itself (a wheel step,
        // a swapped right press); may be empty.
        std::function<void()> onChange;

        // The parameter stepped through, or none: without one the button
        // ignores steps and keeps its text.
        void setParameter (tavric::TavricParameterChoice* parameterToCycle);
        tavric::TavricParameterChoice* getParameter() const noexcept { return parameter; }

        // The text becomes the parameter's choice at its current index.
        void updateText();

        // Moves the parameter by step choices, wrapping round, inside one
        // change gesture the host hears; then updates the text.
        void cycle (int step);

        // The lock as the window sets it (lock all, unlock all, a restored
        // state): the padlock shows while the button is visible and locked.
        void setLocked (bool shouldBeLocked);
        bool isLocked() const noexcept { return locked; }
        void setSwapMouseButtons (bool shouldSwap) noexcept { swapMouseButtons = shouldSwap; }
        bool getSwapMouseButtons() const noexcept { return swapMouseButtons; }
        const juce::ImageComponent& getLockIcon() const noexcept { return lockIcon; }

        // Fills the lock menu afresh, then opens it (openLockMenu).
        void showLockMenu();
        const juce::PopupMenu& getLockMenu() const noexcept { return lockMenu; }

        // What choosing a lock menu item does; any other id does nothing.
        void lockMenuResult (int itemId);

        // The menu's result callback: it holds only a safe pointer, so a
        // button deleted while its menu is open receives nothing.
        std::function<void (int)> makeLockMenuCallback();

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void resized() override;
        void visibilityChanged() override;
        void lookAndFeelChanged() override;
        void parentHierarchyChanged() override;

    protected:
        // Shows the filled lock menu asynchronously at the mouse position,
        // targeted at the button, items 24 high.
        virtual void openLockMenu();

    private:
        void stepByItself();
        void updateLockIcon();

        tavric::TavricParameterChoice* parameter = nullptr;
        std::unique_ptr<tavric::ControlAttachment> attachment; // writes every step
        juce::PopupMenu lockMenu;
        juce::ImageComponent lockIcon;
        bool locked = false;
        bool swapMouseButtons = false;
        bool pressedAsButton = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceCycleButton)
    };

    // The header's palette switch: a left click asks for the next palette,
    // a right click for the one before.
    class PaletteCycleButton : public juce::TextButton
    {
    public:
        PaletteCycleButton() = default;

        // +1 or -1; nothing happens while it is empty.
        std::function<void (int)> onCycle;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

    protected:
        using juce::TextButton::clicked;
        void clicked (const juce::ModifierKeys&) override;

    private:
        bool pressedWithRightButton = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PaletteCycleButton)
    };
}
