/*
 * Numbers the lock and MIDI-learn choices as popup item IDs, and choiceFor decodes a returned ID
 * back into a choice. A choice's ID is its position in one fixed table, shifted by the widget's
 * base. The class also builds the lock and MIDI-learn menus and names the message each choice
 * broadcasts. The free helpers show a menu guarded against a deleted widget, trade the left and
 * right buttons, and rebuild a mouse event with other modifiers.
 */
#include "ParameterMenus.h"

#include "ToolkitArtwork.h"

namespace tavric
{
namespace
{
    // Choices in the order of their numbers, from 1 up (base 4 numbers all of them; base 0 starts at Lock).
    constexpr ParameterMenu::Choice numbered[] = {
        ParameterMenu::Choice::randomLock, ParameterMenu::Choice::randomUnlock,
        ParameterMenu::Choice::randomLockAll, ParameterMenu::Choice::randomUnlockAll,
        ParameterMenu::Choice::lock, ParameterMenu::Choice::unlock,
        ParameterMenu::Choice::lockAll, ParameterMenu::Choice::unlockAll,
        ParameterMenu::Choice::learn, ParameterMenu::Choice::stopLearning, ParameterMenu::Choice::removeLearned,
    };

    // The table position of Lock, so that base 0 gives Lock the ID 1.
    constexpr int firstLockIndex = 4;
}

int ParameterMenu::idOf (Choice choice) const
{
    // A linear search of the table. Lock at index 4 gets 4 + 1 - 4 + 0 = 1 with base 0 and 5 with
    // base 4. randomLock at index 0 with base 4 gets 1. A choice missing from the table (none)
    // returns 0.
    for (int i = 0; i < (int) std::size (numbered); ++i)
        if (numbered[i] == choice)
            return i + 1 - firstLockIndex + base;

    return 0;
}

ParameterMenu::Choice ParameterMenu::choiceFor (int itemId) const
{
    // The inverse of idOf. With base 4, ID 5 gives index 5 - 1 + 4 - 4 = 4, which is Lock. With
    // base 0, ID 1 also gives index 4.
    const int index = itemId - 1 + firstLockIndex - base;

    // Items below 1 are no items; below the lock items only the box has the random ones.
    if (itemId < 1 || index < 0 || index >= (int) std::size (numbered))
        return Choice::none;

    // Only indices checked against the table size reach here, so unknown or out-of-range IDs have
    // already become none.
    return numbered[index];
}

void ParameterMenu::addLockItems (juce::PopupMenu& menu, bool locked, juce::Colour iconColour) const
{
    juce::PopupMenu::Item item (locked ? TRANS ("Unlock") : TRANS ("Lock"));
    // The ID follows the label: while locked, the single item carries Unlock's ID and the closed
    // padlock.
    item.itemID = idOf (locked ? Choice::unlock : Choice::lock);
    item.image = createMenuLockIcon (locked, iconColour);
    menu.addItem (std::move (item));

    menu.addSeparator();
    menu.addItem (idOf (Choice::lockAll), TRANS ("Lock All"));
    menu.addItem (idOf (Choice::unlockAll), TRANS ("Unlock All"));
}

juce::PopupMenu ParameterMenu::createLockMenu (bool locked, juce::Colour iconColour) const
{
    juce::PopupMenu menu;
    addLockItems (menu, locked, iconColour);
    return menu;
}

juce::PopupMenu ParameterMenu::createMidiLearnMenu (int midiLearnState, int learnedController) const
{
    juce::PopupMenu menu;

    switch (midiLearnState)
    {
        case idle:
            menu.addItem (idOf (Choice::learn), TRANS ("Learn..."));
            break;

        case learning:
            // The disabled "Learning..." item keeps Learn's ID, but it cannot be chosen while
            // disabled.
            menu.addItem (idOf (Choice::learn), TRANS ("Learning..."), false);
            menu.addItem (idOf (Choice::stopLearning), TRANS ("Stop Learning"));
            break;

        case learned:
            // Example: controller 7 gives "Remove CC(7)", with no space before the bracket.
            menu.addItem (idOf (Choice::removeLearned), TRANS ("Remove CC") + "(" + juce::String (learnedController) + ")");
            break;

        // Any other state value leaves the menu empty.
        default:
            break;
    }

    return menu;
}

juce::String ParameterMenu::messageFor (Choice choice)
{
    switch (choice)
    {
        case Choice::randomLock:
        case Choice::randomUnlock:     return ActionMessage::lockRandomUpdate;
        case Choice::randomLockAll:    return ActionMessage::lockRandomAll;
        case Choice::randomUnlockAll:  return ActionMessage::unlockRandomAll;
        case Choice::lock:
        case Choice::unlock:           return ActionMessage::lockParameterUpdate;
        case Choice::lockAll:          return ActionMessage::lockParameterAll;
        case Choice::unlockAll:        return ActionMessage::unlockParameterAll;
        case Choice::learn:            return ActionMessage::midiLearning;
        case Choice::stopLearning:     return ActionMessage::midiLearnCancel;
        case Choice::removeLearned:    return ActionMessage::removeMidiLearned;
        case Choice::none:             break;
    }

    // none falls through to an empty string.
    return {};
}

void showWidgetMenu (juce::PopupMenu menu, juce::Component& widget, juce::Component* target,
                     std::function<void (int)> handler)
{
    // The menu opens at the mouse, attached to the target for placement, with items 24 px high.
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (target)
                            .withMousePosition()
                            .withStandardItemHeight (24),
                        [safeWidget = juce::Component::SafePointer<juce::Component> (&widget),
                         handler = std::move (handler)] (int result)
                        {
                            // A result of 0 means the menu was dismissed. The SafePointer drops
                            // results that arrive after the widget is deleted.
                            if (safeWidget != nullptr && result != 0 && handler)
                                handler (result);
                        });
}

juce::ModifierKeys mouseDownModifiers (const juce::MouseEvent& event, bool swapMouseButtons)
{
    auto mods = event.mods;

    if (! swapMouseButtons)
        return mods;

    const int buttons = juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::rightButtonModifier;
    // Both button bits are cleared and every other flag is kept. Each button's bit is then set on
    // the other side. Example: with only left down, the result has only the right-button bit.
    int swapped = mods.getRawFlags() & ~buttons;

    if (mods.isLeftButtonDown())
        swapped |= juce::ModifierKeys::rightButtonModifier;

    if (mods.isRightButtonDown())
        swapped |= juce::ModifierKeys::leftButtonModifier;

    // With both buttons down, both bits end up set, so the trade changes nothing.
    return juce::ModifierKeys (swapped);
}

juce::MouseEvent withModifiers (const juce::MouseEvent& e, juce::ModifierKeys mods)
{
    // Every field of the event is copied unchanged except the modifiers, including the click count
    // and the dragged flag.
    return juce::MouseEvent (e.source, e.position, mods, e.pressure, e.orientation, e.rotation, e.tiltX, e.tiltY,
                             e.eventComponent, e.originalComponent, e.eventTime, e.mouseDownPosition, e.mouseDownTime,
                             e.getNumberOfClicks(), e.mouseWasDraggedSinceMouseDown());
}

bool ParameterMenu::applyOwnChoice (Choice choice, const std::function<void (bool)>& setLocked,
                                    int& midiLearnState, bool& midiLearnRemoved)
{
    switch (choice)
    {
        // setLocked is called for lock and unlock, so it must hold a function; calling an empty
        // std::function throws bad_function_call.
        case Choice::lock:          setLocked (true); break;
        case Choice::unlock:        setLocked (false); break;
        case Choice::learn:         midiLearnState = learning; break;
        case Choice::stopLearning:  midiLearnState = idle; break;
        // Removing a learned controller also returns the state to idle and reports the removal
        // through midiLearnRemoved.
        case Choice::removeLearned: midiLearnState = idle; midiLearnRemoved = true; break;
        case Choice::none:          return false;

        // The window acts on these; random locks are the box's.
        case Choice::lockAll:
        // These return true without changing anything here, so the caller still broadcasts their
        // messages.
        case Choice::unlockAll:
        case Choice::randomLock:
        case Choice::randomUnlock:
        case Choice::randomLockAll:
        case Choice::randomUnlockAll:
            break;
    }

    return true;
}
}
