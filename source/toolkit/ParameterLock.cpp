/*
 * Keeps one widget's lock and random-lock flags and a padlock ImageComponent placed at the
 * widget's top-left plus an offset. The padlock lives in the widget's parent, or in the widget
 * itself when it has no parent. setLockable and placeIcon attach and place the padlock, and
 * setLocked and updateIconVisibility show or hide it. The menu helpers pass the locked flag and
 * the widget's label text colour on to ParameterMenu. randomLocked follows locked only while
 * random lock is offered.
 */
#include "ParameterLock.h"

#include "ToolkitArtwork.h"

namespace tavric
{
namespace
{
    constexpr int iconInset = 2;
    constexpr int iconSize = 13;
}

ParameterLock::ParameterLock (juce::Component& widgetToLock)
    : ParameterLock (widgetToLock, Options{})
{
}

ParameterLock::ParameterLock (juce::Component& widgetToLock, Options lockOptions)
    : widget (widgetToLock), options (lockOptions), iconOffset (iconInset, iconInset)
{
    lockIcon.setImagePlacement (juce::RectanglePlacement::centred);
    lockImage = getPadlockImage();
}

void ParameterLock::setLockable (bool shouldBeLockable)
{
    lockable = shouldBeLockable;

    if (lockable)
    {
        placeIcon();
        return;
    }

    // With lockedWhileNotLockable, withdrawing the lock forces locked to true. It stays true until
    // clear() runs or the widget becomes lockable and setLocked asks otherwise.
    if (options.lockedWhileNotLockable)
        locked = true;

    hideIcon();
}

void ParameterLock::setLocked (bool shouldBeLocked)
{
    // The request is taken unless the widget is not lockable and lockedWhileNotLockable is set.
    // Example: a button that is not lockable asks setLocked(false) and still ends up locked.
    locked = lockable || ! options.lockedWhileNotLockable ? shouldBeLocked : true;

    if (lockable)
    {
        lockIcon.setVisible (locked);

        // raiseIconOnChange: the padlock is also raised on every change, not only when it is
        // placed.
        if (options.raiseIconOnChange)
            lockIcon.toFront (false);

        // The widget's own override: it may do more than the padlock.
        widget.visibilityChanged();
    }
    else
    {
        hideIcon();
    }

    // Random lock mirrors the lock only while it is offered; otherwise randomLocked keeps its
    // value.
    if (randomLockable)
        randomLocked = locked;
}

void ParameterLock::setRandomLockable (bool shouldBeRandomLockable)
{
    randomLockable = shouldBeRandomLockable;

    if (! randomLockable)
        randomLocked = false;
}

void ParameterLock::setRandomLocked (bool shouldBeRandomLocked)
{
    if (randomLockable)
        randomLocked = shouldBeRandomLocked;
}

void ParameterLock::clear()
{
    lockable = false;
    locked = false;
    randomLockable = false;
    randomLocked = false;
    hideIcon();
}

void ParameterLock::hideIcon()
{
    lockIcon.setVisible (false);
}

void ParameterLock::placeIcon()
{
    if (! lockable)
        return;

    // Without a parent, the padlock becomes the widget's own child.
    auto* target = widget.getParentComponent() != nullptr ? widget.getParentComponent() : &widget;

    // The padlock is re-added only when its parent differs from the target, so repeated calls do
    // not re-parent it. addChildComponent leaves it hidden; setLocked or updateIconVisibility
    // shows it.
    if (lockIcon.getParentComponent() != target)
        target->addChildComponent (lockIcon);

    lockIcon.setImage (lockImage, juce::RectanglePlacement::centred);
    lockIcon.setInterceptsMouseClicks (false, false);
    lockIcon.setAlwaysOnTop (true);
    positionIcon();
}

// While the padlock shares the widget's parent, it is placed in parent coordinates. Example: a
// widget at (100, 40) with the default offset gets bounds (102, 42, 13, 13). Anywhere else it sits
// at (2, 2) in its own parent.
void ParameterLock::positionIcon()
{
    // A padlock left in a former parent goes to the widget's own corner.
    if (lockIcon.getParentComponent() != nullptr && lockIcon.getParentComponent() == widget.getParentComponent())
        lockIcon.setBounds (widget.getX() + iconOffset.x, widget.getY() + iconOffset.y, iconSize, iconSize);
    else
        lockIcon.setBounds (iconInset, iconInset, iconSize, iconSize);
}

void ParameterLock::setIconOffset (juce::Point<int> offset)
{
    iconOffset = offset;
    positionIcon();
}

void ParameterLock::raiseIcon()
{
    if (lockIcon.getParentComponent() != nullptr)
        lockIcon.toFront (false);
}

void ParameterLock::updateIconVisibility()
{
    lockIcon.setVisible (widget.isVisible() && lockable && locked);
}

juce::Colour ParameterLock::iconColour() const
{
    // The colour is looked up on the widget with the Label text colour ID.
    return widget.findColour (juce::Label::textColourId);
}

void ParameterLock::addLockSubmenu (juce::PopupMenu& menu, const ParameterMenu& menuItems) const
{
    menu.addSubMenu (TRANS ("Parameter Lock"), menuItems.createLockMenu (locked, iconColour()));
}

void ParameterLock::addLockItems (juce::PopupMenu& menu, const ParameterMenu& menuItems) const
{
    menuItems.addLockItems (menu, locked, iconColour());
}
}
