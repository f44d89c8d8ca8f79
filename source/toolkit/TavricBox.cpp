/*
 * Extends a combo box with side zones that step to the previous or next enabled item, wheel and
 * arrow-key stepping, an optional image per item, and a context menu for parameter locking and
 * MIDI learn. Each user choice sets pendingIndex and starts timers. While the recent-interaction,
 * popup-watch or arrow-highlight timer runs, showParameterValue ignores syncs from the parameter,
 * so a pick is not undone before the listeners hear of it. selectIndex applies a choice at once
 * only when the 100 ms cooldown is idle; otherwise a deferred timer applies the latest pending
 * index. resized places the arrow zones and the image, then narrows the text label to keep it
 * clear of the arrows and the padlock.
 */
#include "TavricBox.h"

#include <cmath>

namespace tavric
{
namespace
{
    // Alpha of the arrows while the pointer is over the box; the highlighted value is used for 250
    // ms after a step.
    constexpr float restingArrowOpacity = 0.42f;
    constexpr float highlightedArrowOpacity = 0.9f;
}

// A previous/next zone drawn over a side of the box.
class TavricBox::Arrow : public juce::Component
{
public:
    // Clicks pass through to the box, whose mouseDown picks the zone by position; the arrow starts
    // hidden and transparent until fadeArrows or setArrowsOpacity shows it.
    explicit Arrow (bool pointsRight) : right (pointsRight)
    {
        setInterceptsMouseClicks (false, false);
        setAlpha (0.0f);
        setVisible (false);
    }

    void paint (juce::Graphics& g) override
    {
        // A 6 by 10 pixel triangle centred in the zone, pointing toward the side it sits on.
        const auto area = getLocalBounds().toFloat().withSizeKeepingCentre (6.0f, 10.0f);
        juce::Path triangle;

        if (right)
            triangle.addTriangle (area.getTopLeft(), area.getBottomLeft(), { area.getRight(), area.getCentreY() });
        else
            triangle.addTriangle (area.getTopRight(), area.getBottomRight(), { area.getX(), area.getCentreY() });

        g.setColour (findColour (juce::ComboBox::arrowColourId));
        g.fillPath (triangle);
    }

private:
    bool right;
};

TavricBox::TavricBox()
    : leftArrow (std::make_unique<Arrow> (false)), rightArrow (std::make_unique<Arrow> (true))
{
    // The context menu is drawn with the box's look-and-feel; lookAndFeelChanged and
    // buildContextMenu keep the two in step.
    contextMenu.setLookAndFeel (&getLookAndFeel());

    // In image mode the image covers the box; it lets clicks through and stays hidden until
    // resized shows it.
    itemImage.setInterceptsMouseClicks (false, false);
    itemImage.setImagePlacement (juce::RectanglePlacement::centred);
    addChildComponent (itemImage);
}

TavricBox::~TavricBox()
{
    // Stops the arrow fades without jumping them to their end state before the arrows are
    // destroyed along with the box.
    animator.cancelAllAnimations (false);
}

juce::Component& TavricBox::getLeftArrow() noexcept  { return *leftArrow; }
juce::Component& TavricBox::getRightArrow() noexcept { return *rightArrow; }

//==============================================================================
int TavricBox::findEnabledIndex (int start, int direction) const
{
    const int count = getNumItems();

    if (count == 0)
        return -1;

    // Wraps an index around the ends, and with skipLastItem the last item is never landed on.
    // Example with four items and skipLastItem: stepping forward from index 2 gives 3, which maps
    // to 0; stepping back from 0 gives -1, then 3, which maps to 2.
    auto normalise = [this, count, direction] (int index)
    {
        if (direction < 0)
        {
            if (index < 0)
                index = count - 1;

            if (skipLastItem && index == count - 1)
                index = juce::jmax (count - 2, 0);
        }
        else
        {
            if (index >= count)
                index = 0;

            if (skipLastItem && index == count - 1)
                index = 0;
        }

        return index;
    };

    if (count > 1)
    {
        int candidate = start;

        // Allows up to twice the count of tries, enough to visit every index after the wrap and
        // the skip have mapped some steps onto indices already tried.
        for (int tries = 0; tries < 2 * count; ++tries)
        {
            candidate = normalise (candidate);

            if (isItemEnabled (candidate))
                return candidate;

            candidate += direction;
        }
    }

    // Reached with a single item or when no enabled item turned up; the wrapped start is returned
    // only if it is enabled, otherwise -1.
    const int fallback = normalise (start);
    return isItemEnabled (fallback) ? fallback : -1;
}

bool TavricBox::isItemEnabled (int index) const
{
    if (index < 0 || index >= getNumItems())
        return false;

    // An id of 0 marks no real item and counts as disabled.
    const int id = getItemId (index);

    if (id == 0)
        return false;

    // Searches the root menu and its submenus for the item with this id and returns its enabled
    // flag; an id not found there counts as enabled.
    for (juce::PopupMenu::MenuItemIterator it (*const_cast<TavricBox*> (this)->getRootMenu(), true); it.next();)
        if (it.getItem().itemID == id)
            return it.getItem().isEnabled;

    return true;
}

void TavricBox::selectIndex (int index)
{
    if (index < 0)
        return;

    // Recorded first, so syncs from the parameter are held off even when the selection itself is
    // deferred.
    noteUserChoice (index);

    // Allows at most one immediate selection per 100 ms. A choice made during the cooldown
    // restarts the deferred timer, which later applies pendingIndex, so the last of a quick series
    // of clicks wins.
    if (! isTimerRunning (cooldownTimer))
    {
        setSelectedItemIndex (index, juce::sendNotificationAsync);
        updateItemImage();
        startTimer (cooldownTimer, 100);
    }
    else
    {
        startTimer (deferredSelectionTimer, 100);
    }
}

void TavricBox::selectNext()
{
    // Wraps past the end and skips disabled items; a -1 from findEnabledIndex makes selectIndex do
    // nothing.
    selectIndex (findEnabledIndex (getSelectedItemIndex() + 1, 1));

    if (arrowsEnabled)
    {
        // Brightens the stepped arrow. The highlight timer returns both arrows to the resting
        // opacity after 250 ms and holds off parameter syncs while it runs.
        rightArrow->setAlpha (highlightedArrowOpacity);
        repaint();
        startTimer (arrowHighlightTimer, 250);
    }
}

void TavricBox::selectPrevious()
{
    selectIndex (findEnabledIndex (getSelectedItemIndex() - 1, -1));

    if (arrowsEnabled)
    {
        leftArrow->setAlpha (highlightedArrowOpacity);
        repaint();
        startTimer (arrowHighlightTimer, 250);
    }
}

void TavricBox::syncFromParameter()
{
    if (parameter != nullptr)
        showParameterValue (parameter->getValue());
}

void TavricBox::showParameterValue (float normalisedValue)
{
    if (parameter == nullptr || isPopupActive())
        return;

    for (auto id : { arrowHighlightTimer, popupWatchTimer, recentInteractionTimer })
        if (isTimerRunning (id))
            return;

    // The normalisable range maps the value back to an item index, and ids are the index plus one.
    // Example: with a range of 0 to 3, a normalised 0.5 gives 1.5, which rounds to 2 and selects
    // id 3.
    const float index = parameter->getNormalisableRange().convertFrom0to1 (normalisedValue);

    if (! std::isfinite (index))
        return;

    const int id = juce::roundToInt (index) + 1;

    // Updates when either the shown id or the last synced id differs; pendingIndex follows the
    // parameter too.
    if (id != getSelectedId() || id != lastSyncedId)
    {
        lastSyncedId = id;
        pendingIndex = id - 1;
        // No notification, so showing the parameter's value does not call the box's listeners.
        setSelectedId (id, juce::dontSendNotification);
        updateItemImage();
        repaint();
    }
}

//==============================================================================
void TavricBox::setArrowsEnabled (bool shouldStepAtTheSides, bool atOuterFifths)
{
    // arrowsAtEdges narrows the step zones to the outer fifths of the width and leaves the middle
    // for opening the popup.
    arrowsEnabled = shouldStepAtTheSides;
    arrowsAtEdges = atOuterFifths;

    for (auto* arrow : { leftArrow.get(), rightArrow.get() })
    {
        // Added as hidden children; they appear only through fades or setArrowsOpacity.
        if (arrowsEnabled)
            addChildComponent (*arrow);
        else
            removeChildComponent (arrow);
    }

    resized();
}

void TavricBox::setArrowsOpacity (float opacity)
{
    for (auto* arrow : { leftArrow.get(), rightArrow.get() })
    {
        // Only a positive opacity keeps the arrows visible.
        arrow->setVisible (opacity > 0.0f);
        arrow->setAlpha (opacity);
    }
}

void TavricBox::fadeArrows (float opacity)
{
    if (! arrowsEnabled)
        return;

    for (auto* arrow : { leftArrow.get(), rightArrow.get() })
    {
        arrow->setVisible (true);
        // A 70 ms alpha fade that leaves the bounds unchanged.
        animator.animateComponent (arrow, arrow->getBounds(), opacity, 70, false, 1.0, 1.0);
    }
}

void TavricBox::setItemImages (const juce::Array<juce::Image>& images)
{
    itemImages = images;
    updateItemImage();
}

void TavricBox::updateItemImage()
{
    // Outside image mode the image is not updated; an index with no image keeps the previous one.
    if (! imageMode)
        return;

    const int index = getSelectedItemIndex();

    if (index >= 0 && index < itemImages.size())
        itemImage.setImage (itemImages[index]);
}

void TavricBox::resized()
{
    juce::ComboBox::resized();

    itemImage.setVisible (imageMode);

    if (imageMode)
        itemImage.setBounds (getLocalBounds());

    // Each arrow is at most 16 pixels wide. Example: at 100 pixels with arrowsAtEdges the zone is
    // 20, so each arrow is 16 wide; at 60 pixels it is 12. mouseDown tells clicks apart by
    // fractions of the width, not by these bounds.
    const int zone = arrowsAtEdges ? getWidth() / 5 : getWidth() / 2;
    leftArrow->setBounds (0, 0, juce::jmin (zone, 16), getHeight());
    rightArrow->setBounds (getWidth() - juce::jmin (zone, 16), 0, juce::jmin (zone, 16), getHeight());

    keepTextClearOfArrowsAndPadlock();
}

void TavricBox::keepTextClearOfArrowsAndPadlock()
{
    // The look-and-feel gives the text the whole width; the arrows and the
    // padlock are drawn over the box's sides, so the text keeps clear of them.
    juce::Label* text = nullptr;

    // The first Label child is taken as the box's text.
    for (auto* child : getChildren())
        if ((text = dynamic_cast<juce::Label*> (child)) != nullptr)
            break;

    if (text == nullptr || imageMode)
        return;

    // Margins come from the arrow bounds, so resized has to place the arrows before calling this.
    int left = 0, right = 0;

    if (arrowsEnabled)
    {
        left = leftArrow->getRight();
        right = getWidth() - rightArrow->getX();
    }

    if (isLockable() && isLocked())
    {
        const auto& lockIcon = getLockIcon();
        // The padlock may be a child of the box or sit beside it; in the second case its bounds
        // are taken as relative to the box's parent.
        const auto padlock = lockIcon.getParentComponent() == this ? lockIcon.getBounds()
                                                                   : lockIcon.getBounds() - getPosition();
        left = juce::jmax (left, padlock.getRight());
    }

    auto area = text->getBounds();
    area.setLeft (juce::jmax (area.getX(), left));
    // The right edge never passes the left, so the label cannot get a negative width. Example: a
    // 100 pixel box with 16 pixel arrows keeps the text between 16 and 84.
    area.setRight (juce::jmax (area.getX(), juce::jmin (area.getRight(), getWidth() - right)));
    text->setBounds (area);
}

//==============================================================================
void TavricBox::setLockable (bool shouldBeLockable)
{
    parameterLock.setLockable (shouldBeLockable);

    // Lets the lock refresh its icon's visibility at once.
    if (shouldBeLockable)
        visibilityChanged();

    resized();
}

void TavricBox::setLocked (bool shouldBeLocked)
{
    parameterLock.setLocked (shouldBeLocked);
    // resized clears the text from the padlock again, which the locked state adds or removes.
    resized();
}

void TavricBox::setRandomLockable (bool shouldBeRandomLockable)
{
    parameterLock.setRandomLockable (shouldBeRandomLockable);
}

void TavricBox::visibilityChanged()
{
    juce::ComboBox::visibilityChanged();
    parameterLock.updateIconVisibility();
}

void TavricBox::lookAndFeelChanged()
{
    juce::ComboBox::lookAndFeelChanged();
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

juce::MouseCursor TavricBox::getMouseCursor()
{
    return juce::MouseCursor::PointingHandCursor;
}

void TavricBox::addListeners (juce::ComboBox::Listener* boxListener, juce::ActionListener* actionListener)
{
    // Either listener may be null and is then skipped.
    if (boxListener != nullptr)
        addListener (boxListener);

    if (actionListener != nullptr)
        addActionListener (actionListener);
}

//==============================================================================
void TavricBox::addParameterLockMenu (juce::PopupMenu& menu) const
{
    parameterLock.addLockSubmenu (menu, menuItems);
}

void TavricBox::addMidiLearnMenu (juce::PopupMenu& menu) const
{
    menu.addSubMenu (TRANS ("MIDI Learn"), menuItems.createMidiLearnMenu (midiLearnState, learnedController));
}

void TavricBox::buildContextMenu()
{
    // Cleared on every build so items do not pile up across repeated opens.
    contextMenu.clear();
    contextMenu.setLookAndFeel (&getLookAndFeel());

    // With MIDI learn, locking gets its own submenu above the MIDI Learn submenu; with locking
    // alone, its items sit at the top level. A box with neither gets an empty menu.
    if (midiLearnable)
    {
        if (isLockable())
        {
            addParameterLockMenu (contextMenu);
            contextMenu.addSeparator();
        }

        addMidiLearnMenu (contextMenu);
        contextMenu.addSeparator();
    }
    else if (isLockable())
    {
        parameterLock.addLockItems (contextMenu, menuItems);
    }
}

void TavricBox::showContextMenu()
{
    buildContextMenu();
    showWidgetMenu (contextMenu, *this, this, [this] (int itemId) { handleMenuResult (itemId); });
}

void TavricBox::handleMenuResult (int itemId)
{
    // Random-lock choices set the random lock here. Other choices go through applyOwnChoice, and
    // only when it returns true is the choice sent on as an action message.
    const auto choice = menuItems.choiceFor (itemId);

    if (choice == ParameterMenu::Choice::randomLock || choice == ParameterMenu::Choice::randomUnlock)
        parameterLock.setRandomLocked (choice == ParameterMenu::Choice::randomLock);

    if (ParameterMenu::applyOwnChoice (choice, [this] (bool lock) { setLocked (lock); }, midiLearnState, midiLearnRemoved))
        sendActionMessage (ParameterMenu::messageFor (choice));
}

//==============================================================================
void TavricBox::mouseDown (const juce::MouseEvent& event)
{
    const auto mods = mouseDownModifiers (event, swapMouseButtons);

    // A right or ctrl click is consumed even when there is no menu to show.
    if (mods.isRightButtonDown() || mods.isCtrlDown())
    {
        if (isLockable() || midiLearnable)
            showContextMenu();

        return;
    }

    if (arrowsEnabled)
    {
        const float x = event.position.x, width = (float) getWidth();
        // Example at 100 pixels wide: with arrowsAtEdges, x 85 steps forward, x 15 steps back and
        // x 50 opens the popup; without it every click steps, forward in the right half and back
        // in the left.
        const bool next = arrowsAtEdges ? x >= width * 0.8f : x >= width * 0.5f;
        const bool previous = arrowsAtEdges ? x <= width * 0.2f : x < width * 0.5f;

        if (next)
        {
            selectNext();
            return;
        }

        if (previous)
        {
            selectPrevious();
            return;
        }
    }

    // Started before the popup opens. It polls until the popup is gone, and then a short
    // recent-interaction timer holds off syncs a little longer.
    startTimer (popupWatchTimer, 100);
    juce::ComboBox::mouseDown (withModifiers (event, mods));
}

void TavricBox::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // Only a vertical wheel over the box itself, with the popup closed and the wheel enabled,
    // steps the box; anything else gets the component's default wheel handling.
    const bool ownWheel = ! isPopupActive() && wheelEnabled && event.eventComponent == this
                          && wheel.deltaY != 0.0f;

    if (! ownWheel)
    {
        juce::Component::mouseWheelMove (event, wheel);
        return;
    }

    // Counted as JUCE's box counts, but a delta that is no number or beyond
    // reason cannot stall the loop below or poison the count.
    if (! std::isfinite (wheel.deltaY))
        return;

    // The total is kept within the item count plus two, so the loops below run a bounded number of
    // times. Example: a deltaY of 0.5 adds 2.5, steps twice toward earlier items and leaves 0.5.
    const float limit = (float) getNumItems() + 2.0f;
    wheelAccumulator = juce::jlimit (-limit, limit, wheelAccumulator + wheel.deltaY * 5.0f);

    while (wheelAccumulator > 1.0f)
    {
        wheelAccumulator -= 1.0f;
        nudge (-1);
    }

    while (wheelAccumulator < -1.0f)
    {
        wheelAccumulator += 1.0f;
        nudge (1);
    }

    updateItemImage();
}

bool TavricBox::keyPressed (const juce::KeyPress& key)
{
    // The arrow keys step as the wheel does, held against syncs like it.
    const int direction = (key == juce::KeyPress::upKey || key == juce::KeyPress::leftKey) ? -1
                        : (key == juce::KeyPress::downKey || key == juce::KeyPress::rightKey) ? 1
                        : 0;

    // Other keys keep the combo box's own handling.
    if (direction == 0)
        return juce::ComboBox::keyPressed (key);

    nudge (direction);
    updateItemImage();
    return true;
}

// Selects at once, without the wrap or cooldown used by selectIndex, and leaves the selection
// unchanged when no enabled item lies that way.
void TavricBox::nudge (int direction)
{
    // The next enabled item that way, stopping at the ends.
    for (int i = getSelectedItemIndex() + direction; i >= 0 && i < getNumItems(); i += direction)
    {
        if (isItemEnabled (i))
        {
            noteUserChoice (i);
            setSelectedItemIndex (i);
            return;
        }
    }
}

void TavricBox::noteUserChoice (int index)
{
    // The change reaches the listeners later: until then a sync from the
    // parameter would put the old value back.
    startTimer (recentInteractionTimer, 1000);
    // pendingIndex is the index that deferredSelectionTimer applies.
    pendingIndex = index;
}

void TavricBox::mouseMove (const juce::MouseEvent&)
{
    // Fades the arrows in only while they are hidden and the popup is closed; fadeArrows does
    // nothing when arrows are disabled.
    if (! leftArrow->isVisible() && ! isPopupActive())
        fadeArrows (restingArrowOpacity);
}

void TavricBox::mouseEnter (const juce::MouseEvent& event)
{
    mouseMove (event);
}

void TavricBox::mouseExit (const juce::MouseEvent&)
{
    if (arrowsEnabled)
        for (auto* arrow : { leftArrow.get(), rightArrow.get() })
            animator.animateComponent (arrow, arrow->getBounds(), 0.0f, 70, false, 1.0, 1.0);
}

void TavricBox::timerCallback (int timerId)
{
    switch (timerId)
    {
        case arrowHighlightTimer:
            // Ends a step's highlight and returns the arrows to the resting opacity.
            setArrowsOpacity (arrowsEnabled ? restingArrowOpacity : 0.0f);
            stopTimer (arrowHighlightTimer);
            break;

        case popupWatchTimer:
            // Polled every 100 ms; once the popup has closed, syncs stay held for another 50 ms.
            if (! isPopupActive())
            {
                startTimer (recentInteractionTimer, 50);
                stopTimer (popupWatchTimer);
            }
            break;

        case deferredSelectionTimer:
            // Applies the last deferred choice and starts a new cooldown, so selections stay at
            // least 100 ms apart.
            setSelectedItemIndex (pendingIndex, juce::sendNotificationAsync);
            updateItemImage();
            startTimer (cooldownTimer, 100);
            stopTimer (deferredSelectionTimer);
            break;

        // These timers matter only while running, as the hold on parameter syncs and the gap
        // between selections, so each stops at its first tick.
        case cooldownTimer:
        case recentInteractionTimer:
        default:
            stopTimer (timerId);
            break;
    }
}
}
