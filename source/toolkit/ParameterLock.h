#pragma once

#include "ParameterMenus.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavric
{
    // The parameter lock of one widget (knob, button, box): the lock and
    // random-lock flags, the 13 x 13 padlock shown at the widget's top-left
    // while it is visible, lockable and locked, and the lock items of its
    // context menu. The widget owns it and keeps its own public lock methods.
    class ParameterLock
    {
    public:
        struct Options
        {
            // The button: one that cannot be locked counts as locked, so the
            // randomiser leaves it alone.
            bool lockedWhileNotLockable = false;

            // The button brings its padlock to the front on every change.
            bool raiseIconOnChange = false;
        };

        // The widget must outlive the lock (a member of the widget does).
        explicit ParameterLock (juce::Component& widget);
        ParameterLock (juce::Component& widget, Options options);

        bool isLockable() const noexcept { return lockable; }
        bool isLocked() const noexcept { return locked; }
        bool isRandomLockable() const noexcept { return randomLockable; }
        bool isRandomLocked() const noexcept { return randomLocked; }
        const juce::ImageComponent& getLockIcon() const noexcept { return lockIcon; }

        // Withdrawing the lock hides the padlock; offering it places the
        // padlock. The widget re-evaluates the padlock's visibility itself.
        void setLockable (bool shouldBeLockable);

        // While lockable the padlock follows the flag and the widget's
        // visibilityChanged runs; else it stays hidden. While random lock is
        // offered, randomLocked follows.
        void setLocked (bool shouldBeLocked);

        // Withdrawing random lock clears random-locked; setting random-locked
        // acts only while it is offered.
        void setRandomLockable (bool shouldBeRandomLockable);
        void setRandomLocked (bool shouldBeRandomLocked);

        // No lock of any kind offered or engaged; the padlock hidden.
        void clear();
        void hideIcon();

        // Only while lockable: the padlock becomes a child of the widget's
        // parent (or of the widget without one), above the other children,
        // clicks passing through it, then is positioned.
        void placeIcon();

        // At the widget's top-left + 2 px in the parent that holds the
        // padlock, or inside the widget.
        void positionIcon();

        // Where the padlock sits in the parent, from the widget's top-left:
        // (2, 2) unless a widget whose label fills that corner moves it.
        void setIconOffset (juce::Point<int> offset);
        juce::Point<int> getIconOffset() const noexcept { return iconOffset; }

        // In front of its parent's other children, without taking the focus.
        void raiseIcon();

        // Visible exactly while the widget is visible, lockable and locked.
        void updateIconVisibility();

        // The lock items as the submenu "Parameter Lock", or directly; the
        // padlocks take the widget's label text colour.
        void addLockSubmenu (juce::PopupMenu& menu, const ParameterMenu& menuItems) const;
        void addLockItems (juce::PopupMenu& menu, const ParameterMenu& menuItems) const;

    private:
        juce::Colour iconColour() const;

        juce::Component& widget;
        const Options options;
        bool lockable = false, locked = false;
        bool randomLockable = false, randomLocked = false;
        juce::Point<int> iconOffset;
        juce::ImageComponent lockIcon;
        juce::Image lockImage;

        JUCE_DECLARE_NON_COPYABLE (ParameterLock)
    };
}
